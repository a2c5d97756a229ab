#include "ads/ad_shared.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ad_shared {

std::string amount(double value)
{
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        // "1e+01" reads back too, but an amount is written out: "10".
        if (std::strtod(buffer, nullptr) == value && (!std::strchr(buffer, 'e') || precision == 17))
            break;
    }
    return buffer;
}

}  // namespace ad_shared
