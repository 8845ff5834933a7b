/*
 * Checks that a default id is invalid and orders before a set one, and that Assign copies.
 */
#include "render/ObjectId.h"

#include <gtest/gtest.h>

namespace
{

TEST(ObjectIdTest, ValueSemantics)
{
    const ObjectId empty;
    EXPECT_FALSE(empty.IsValid());
    const ObjectId seven = ObjectId::Set(7);
    ObjectId copy;
    copy.Assign(seven);
    EXPECT_EQ(copy, seven);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_LT(empty, seven);
}

} // namespace
