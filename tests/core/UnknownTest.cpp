// CUnknown: names, chains, ownership.
#include "core/Unknown.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts destructions so chain ownership can be seen.
struct Tracked : CUnknown {
    explicit Tracked(int* deaths, const char* text = nullptr) : deaths(deaths) {
        if (text)
            SetName(text);
    }
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

// A lone object is its own chain end, so GetLast returns the object itself rather than null;
// flags, name and successor all start empty.
TEST(Unknown, StartsEmpty) {
    CUnknown object;
    EXPECT_EQ(object.GetFlags(), 0u);
    EXPECT_EQ(object.GetName(), nullptr);
    EXPECT_EQ(object.GetNext(), nullptr);
    EXPECT_EQ(object.GetLast(), &object);
}

// Deleting only the head destroys all three objects, so the head's destructor frees every
// successor; the test therefore never deletes a or b itself.
TEST(Unknown, AppendBuildsAChainThatTheHeadOwns) {
    int   deaths = 0;
    auto* head = new Tracked(&deaths, "head");
    auto* a = new Tracked(&deaths, "a");
    auto* b = new Tracked(&deaths, "b");
    head->Append(a);
    head->Append(b);
    EXPECT_EQ(head->GetNext(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(head->GetLast(), b);
    delete head;
    EXPECT_EQ(deaths, 3);
}

// a already carries b, and appending a to head brings b along, so head's last is b and not a; head
// lives on the stack and its destructor frees both heap objects.
TEST(Unknown, AppendingAChainAppendsAllOfIt) {
    CUnknown head;
    auto*    a = new CUnknown;
    auto*    b = new CUnknown;
    a->Append(b);
    head.Append(a);
    EXPECT_EQ(head.GetLast(), b);
}

// The search starts at the head itself, passes over the unnamed object and stops at the first
// match in chain order, so second is never returned; "wood" and "Wood" differ, so the comparison
// is case sensitive.
TEST(Unknown, FindByNameIsCaseSensitiveAndTakesTheNearest) {
    CUnknown head;
    head.SetName("head");
    auto* first = new CUnknown;
    auto* second = new CUnknown;
    auto* unnamed = new CUnknown;
    first->SetName("Wood");
    second->SetName("Wood");
    head.Append(unnamed);
    head.Append(first);
    head.Append(second);
    EXPECT_EQ(head.FindByName("Wood"), first);
    EXPECT_EQ(head.FindByName("head"), &head);
    EXPECT_EQ(head.FindByName("wood"), nullptr);
    EXPECT_EQ(head.FindByName("Stone"), nullptr);
    EXPECT_EQ(head.FindByName(""), nullptr); // no object has the empty name
}

// Flags must equal the whole argument: 2 shares a bit with 6 yet matches nothing, while 0 matches
// the head, whose flags start at zero.
TEST(Unknown, FindByFlagsMatchesTheWholeWord) {
    CUnknown head;
    auto*    marked = new CUnknown;
    marked->flags = 6;
    head.Append(marked);
    EXPECT_EQ(head.FindByFlags(6), marked);
    EXPECT_EQ(head.FindByFlags(0), &head);
    EXPECT_EQ(head.FindByFlags(2), nullptr);
}

TEST(Unknown, SetNameCopiesAndReplaces) {
    CUnknown object;
    // A writable array, so changing it after SetName shows whether the object kept its own copy.
    char     text[] = "first";
    ASSERT_TRUE(object.SetName(text));
    text[0] = 'X';
    EXPECT_STREQ(object.GetName(), "first"); // a private copy
    ASSERT_TRUE(object.SetName("second"));
    EXPECT_STREQ(object.GetName(), "second");
    // An empty name is stored as a non-null empty string, unlike the null name left by a fresh
    // object or by Release.
    ASSERT_TRUE(object.SetName(""));
    ASSERT_NE(object.GetName(), nullptr);
    EXPECT_STREQ(object.GetName(), "");
}

// Release destroys the successor and drops the name but leaves the object usable; a second Release
// finds nothing left and destroys nothing more.
TEST(Unknown, ReleaseTwiceIsHarmlessAndLeavesTheObjectUsable) {
    int      deaths = 0;
    CUnknown head;
    head.SetName("head");
    head.Append(new Tracked(&deaths));
    head.Release();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(head.GetName(), nullptr);
    EXPECT_EQ(head.GetNext(), nullptr);
    head.Release();
    EXPECT_EQ(deaths, 1);
    ASSERT_TRUE(head.SetName("again"));
    EXPECT_STREQ(head.GetName(), "again");
}

// SetNext only relinks, so the old successor is still alive afterwards and the test must delete it
// itself.
TEST(Unknown, SetNextDoesNotFreeTheOldSuccessor) {
    int      deaths = 0;
    CUnknown head;
    auto*    old = new Tracked(&deaths);
    head.SetNext(old);
    head.SetNext(nullptr);
    EXPECT_EQ(deaths, 0);
    delete old;
}

// A chain of one million and one links, which the head's deletion frees without deep recursion;
// deaths counts the head plus every successor.
TEST(Unknown, AVeryLongChainIsFreedWithoutDeepRecursion) {
    int       deaths = 0;
    auto*     head = new Tracked(&deaths);
    CUnknown* last = head;
    for (int i = 0; i < 1000000; ++i) {
        auto* object = new Tracked(&deaths);
        last->SetNext(object);
        last = object;
    }
    delete head;
    EXPECT_EQ(deaths, 1000001);
}

} // namespace
