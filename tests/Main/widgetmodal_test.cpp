/*
 * Checks that a close callback given to RenaiWidgetModal::Show is run once, by the next Hide, and
 * that a later Show or the destruction of the modal drops it without running it. A counter passed
 * as the callback's data shows how often it ran.
 */
#include "Main/widgetmodal.h"

#include <gtest/gtest.h>

namespace {

struct Opener
{
    int closes = 0;
    // The callback is a plain function pointer, so the object to count on arrives through data.
    static void Closed(void* data) { ++static_cast<Opener*>(data)->closes; }
};

TEST(WidgetModal, RunsTheCloseCallbackOncePerShow)
{
    RenaiWidgetModal modal;
    Opener opener;
    modal.Hide();  // nothing pending yet
    EXPECT_EQ(opener.closes, 0);

    modal.Show(&Opener::Closed, &opener);
    EXPECT_TRUE(modal.IsClosePending());
    modal.Hide();
    modal.Hide();
    EXPECT_EQ(opener.closes, 1);
    EXPECT_FALSE(modal.IsClosePending());

    modal.Show(&Opener::Closed, &opener);
    modal.Hide();
    EXPECT_EQ(opener.closes, 2);
}

TEST(WidgetModal, ASecondShowReplacesThePendingCallbackUnrun)
{
    RenaiWidgetModal modal;
    Opener first, second;
    modal.Show(&Opener::Closed, &first);
    modal.Show(&Opener::Closed, &second);
    modal.Hide();
    EXPECT_EQ(first.closes, 0);
    EXPECT_EQ(second.closes, 1);

    // A null callback leaves nothing pending.
    modal.Show(&Opener::Closed, &first);
    modal.Show(nullptr, &first);
    modal.Hide();
    EXPECT_EQ(first.closes, 0);
}

// The main window's callback may reopen a pop-up at once; the new callback must survive.
TEST(WidgetModal, ACallbackThatShowsAgainKeepsItsNewCallback)
{
    struct Reopener
    {
        RenaiWidgetModal* modal;
        int closes = 0;
        static void Closed(void* data)
        {
            auto* self = static_cast<Reopener*>(data);
            // Only the first close shows again. That happens inside Hide, so Hide has to forget
            // the old callback before running it, or it would wipe the new one; the second Hide
            // then brings closes to 2 and ends the cycle.
            if (++self->closes == 1)
                self->modal->Show(&Reopener::Closed, self);
        }
    };
    RenaiWidgetModal modal;
    Reopener reopener{&modal};
    modal.Show(&Reopener::Closed, &reopener);
    modal.Hide();
    EXPECT_TRUE(modal.IsClosePending());
    modal.Hide();
    EXPECT_EQ(reopener.closes, 2);
    EXPECT_FALSE(modal.IsClosePending());
}

TEST(WidgetModal, DestructionDoesNotRunAPendingCallback)
{
    Opener opener;
    {
        RenaiWidgetModal modal;
        modal.Show(&Opener::Closed, &opener);
    }
    EXPECT_EQ(opener.closes, 0);
}

}  // namespace
