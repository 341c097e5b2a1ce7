#include "formats/core/PixelSwap.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lumivo::formats {
namespace {

// Every form of the swap, for every width up to a few blocks of each, copying and in place; guard bytes
// after the row catch any write past it.
TEST(PixelSwap, EveryFormSwapsEveryWidthAndStaysInsideTheRow)
{
    std::vector<std::pair<const char*, std::function<void(const std::uint8_t*, std::uint8_t*, int)>>> forms = {
        {"plain", RgbToBgrPlain}, {"dispatched", RgbToBgr}};
#if defined(__x86_64__)
    if (HasSsse3())
        forms.push_back({"ssse3", RgbToBgrSsse3});
#endif
    for (const auto& [name, swap] : forms)
        for (int width = 0; width <= 70; ++width)
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << name << " width " << width << (inPlace ? " in place" : ""));
                std::vector<std::uint8_t> source(std::size_t(3 * width) + 8), target(source.size(), 0xEE);
                for (std::size_t i = 0; i < source.size(); ++i)
                    source[i] = std::uint8_t(i * 7 + 1);
                std::vector<std::uint8_t> expected = inPlace ? source : target;
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        expected[std::size_t(3 * x + c)] = source[std::size_t(3 * x + 2 - c)];
                if (inPlace) {
                    swap(source.data(), source.data(), width);
                    EXPECT_EQ(source, expected);
                } else {
                    swap(source.data(), target.data(), width);
                    EXPECT_EQ(target, expected);
                }
            }
}

} // namespace
} // namespace lumivo::formats
