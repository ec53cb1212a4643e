// tests/support/test_main.C: every test executable loads the element table the program ships.
#include <gtest/gtest.h>

#include "core/element.h"
#include "core/orvalis.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!read_table_file(ORVALIS_SOURCE_DIR "/data/atoms.data")) {
        fprintf(stderr, "cannot read %s\n", ORVALIS_SOURCE_DIR "/data/atoms.data");
        return 1;
    }
    return RUN_ALL_TESTS();
}
