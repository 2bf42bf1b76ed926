// main() of the test programs without a window: their own folders for the run.
#include <gtest/gtest.h>

#include "private_folders.h"

int main(int argc, char** argv) {
    qxj::test::PrivateFolders::Make();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
