// The screen --print --svg draws for an address is the screen the keys
// leave: address 37 in hexadecimal is the committed picture of five Up
// arrows, PgUp and F1.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "address_screen.h"
#include "screen_svg.h"

namespace quorl::test {
namespace {

TEST(AddressScreen, Address37InHexadecimalIsThePictureOfTheKeysThatReachIt) {
    std::ifstream in(std::string(QUORL_SOURCE_DIR) + "/docs/screen-keys.svg", std::ios::binary);
    std::ostringstream committed;
    committed << in.rdbuf();
    ASSERT_FALSE(committed.str().empty()) << "docs/screen-keys.svg is missing";
    EXPECT_TRUE(screenToSvg(screenForAddress({37, true})) == committed.str());
    EXPECT_FALSE(screenToSvg(screenForAddress({37, false})) == committed.str());
}

}  // namespace
}  // namespace quorl::test
