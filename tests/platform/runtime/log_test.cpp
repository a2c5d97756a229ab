#include "platform/system/system.hpp"

#include <gtest/gtest.h>

namespace candy {
namespace {

// Hours of play log many lines: memory keeps the latest ones, not all of them.
TEST(Log, KeepsTheLatestLinesInMemoryOnly)
{
    Log log;
    log.set_echo(false);
    for (std::size_t i = 0; i < 5 * Log::kKeptLines; ++i) log.write("line " + std::to_string(i));
    EXPECT_GE(log.lines().size(), Log::kKeptLines);
    EXPECT_LE(log.lines().size(), 2 * Log::kKeptLines);
    EXPECT_EQ(log.lines().back(), "line " + std::to_string(5 * Log::kKeptLines - 1));
    EXPECT_TRUE(log.contains("line " + std::to_string(5 * Log::kKeptLines - Log::kKeptLines)));
}

}  // namespace
}  // namespace candy
