// Index_test.cc -- ArrayIndex: bounds per dimension, refused dimensions and the two
// intersections.
#include <gtest/gtest.h>
#include "arrays/Index.h"

// set_bound returns 0 only for dimensions 1 through the count given to the constructor, and 1 for
// dimension 0 or one past the end. Bounds of a refused dimension read back as 0. A
// default-constructed index refuses even dimension 1.
TEST(ArrayIndex, SetBoundAcceptsOnlyExistingDimensions)
{
    ArrayIndex ix(3);
    EXPECT_EQ(ix.set_bound(1, -2, 5), 0);
    EXPECT_EQ(ix.set_bound(3, 10, 20), 0);
    EXPECT_EQ(ix.set_bound(0, 1, 1), 1);
    EXPECT_EQ(ix.set_bound(4, 1, 1), 1);
    EXPECT_EQ(ix.lbound(1), -2);
    EXPECT_EQ(ix.ubound(1), 5);
    EXPECT_EQ(ix.lbound(3), 10);
    EXPECT_EQ(ix.ubound(3), 20);
    EXPECT_EQ(ix.lbound(0), 0);
    EXPECT_EQ(ix.ubound(4), 0);
    EXPECT_EQ(ArrayIndex().set_bound(1, 0, 0), 1);   // no dimensions at all
}

// The non-const intersection overwrites the receiver and returns a copy of it. Dimension 1 becomes
// max(0, 3)..min(10, 20) = 3..10, and dimension 2 becomes max(5, -4)..min(8, 6) = 5..6.
TEST(ArrayIndex, IntersectionOfTwoOperandsKeepsDimensionsTheyLack)
{
    ArrayIndex a(3), b(2), t(3);
    a.set_bound(1, 0, 10);
    a.set_bound(2, 5, 8);
    a.set_bound(3, 1, 1);
    b.set_bound(1, 3, 20);
    b.set_bound(2, -4, 6);
    t.set_bound(3, 7, 9);
    ArrayIndex r = t.intersection(a, b);
    for (const ArrayIndex* x : {&t, &r}) {
        EXPECT_EQ(x->lbound(1), 3);
        EXPECT_EQ(x->ubound(1), 10);
        EXPECT_EQ(x->lbound(2), 5);
        EXPECT_EQ(x->ubound(2), 6);
        EXPECT_EQ(x->lbound(3), 7);   // b has no third dimension
        EXPECT_EQ(x->ubound(3), 9);
    }
    // Changing t after the call must not show through r, so r cannot share t's bound storage.
    t.set_bound(1, 0, 0);   // the returned copy owns its own tables
    EXPECT_EQ(r.lbound(1), 3);
}

TEST(ArrayIndex, ConstIntersectionHasTheSmallerDimensionCount)
{
    ArrayIndex a(3), b(2);
    a.set_bound(1, 0, 10);
    a.set_bound(2, 5, 8);
    a.set_bound(3, 1, 4);
    b.set_bound(1, 3, 20);
    b.set_bound(2, -4, 6);
    const ArrayIndex& ca = a;
    ArrayIndex r = ca.intersection(b);
    // Only the dimensions both operands have survive, so dimension 3 of the result reads as 0, as
    // a refused dimension does.
    EXPECT_EQ(r.dimensions(), 2);
    EXPECT_EQ(r.lbound(1), 3);
    EXPECT_EQ(r.ubound(1), 10);
    EXPECT_EQ(r.lbound(2), 5);
    EXPECT_EQ(r.ubound(2), 6);
    EXPECT_EQ(r.lbound(3), 0);
    EXPECT_EQ(a.lbound(1), 0);   // the operands are unchanged
}

TEST(ArrayIndex, CopiesAreDeep)
{
    ArrayIndex a(2);
    a.set_bound(2, 4, 9);
    ArrayIndex b(a), c;
    c = a;
    a.set_bound(2, 0, 0);
    EXPECT_EQ(b.lbound(2), 4);
    EXPECT_EQ(c.ubound(2), 9);
    // Self-assignment must keep the bounds rather than lose them.
    c = c;
    EXPECT_EQ(c.ubound(2), 9);
}
