#include "utils/lazy_library.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LazyLibrary, ALibraryIsOpenedOnTheFirstCallAndItsOwnFunctionReturned) {
    LazyLibrary maths("libm.so.6");
    const auto cosine = reinterpret_cast<double (*)(double)>(maths.symbol("cos"));
    ASSERT_NE(cosine, nullptr) << maths.failure();
    EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
    EXPECT_TRUE(maths.load());
    EXPECT_STREQ(maths.failure(), "");
    // A name the library lacks is no failure of the library.
    EXPECT_EQ(maths.symbol("no_such_function_here"), nullptr);
    EXPECT_STREQ(maths.failure(), "");
}

TEST(LazyLibrary, AMissingLibraryGivesNoFunctionsAndSaysWhichAndWhy) {
    LazyLibrary missing("libquarno-not-installed.so.7");
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_FALSE(missing.load());
    const std::string why = missing.failure();
    EXPECT_NE(why.find("libquarno-not-installed.so.7"), std::string::npos) << why;
    EXPECT_NE(why.find("could not be loaded"), std::string::npos) << why;
    // Asked again, it is not tried again and says the same.
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_EQ(std::string(missing.failure()), why);
}

} // namespace
