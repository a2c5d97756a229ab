/*
 * Writes a reward amount with the fewest significant digits, from 1 to 17, that read back as the
 * same double.
 */
#include "ads/ad_text.hpp"

#include <cstdio>
#include <cstdlib>

namespace ads_text {

std::string amount(double value)
{
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

}  // namespace ads_text
