/*
 * Checks that joining a folder and a name puts a backslash between.
 */
#include <gtest/gtest.h>
#include "paths/path_ops.h"
TEST(Smoke, Join) { CHAR out[MAX_PATH]; EXPECT_STREQ(JoinPath(out, "C:\\A", "B"), "C:\\A\\B"); }
