/*
 * Checks the base class of OpenGL-drawn widgets: default state, which calls pass through virtual
 * setters, and how its alpha copy follows the toolkit window. It also covers two kinds of helper,
 * one that sets the alpha of child windows by type and two that print layout diagnostics. The
 * fixture owns the widgets it attaches, so they are detached and deleted before the toolkit is
 * taken down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Main/widgetopengl.h"
#include "toolkitfixture.h"

namespace {

// Shows the stored alpha copy and records which setters SetColor and SetScale reach.
class ProbeWidget : public RenaiWidgetOpenGL
{
public:
    explicit ProbeWidget(const char* name) : RenaiWidgetOpenGL("DefaultWindow", name) {}
    float StoredAlpha() const { return myAlpha; }
    void SetRed(float red) override
    {
        myCalls.push_back("red");
        RenaiWidgetOpenGL::SetRed(red);
    }
    void SetAlpha(float alpha) override
    {
        myCalls.push_back("alpha");
        RenaiWidgetOpenGL::SetAlpha(alpha);
    }
    void SetScaleY(float y) override
    {
        myCalls.push_back("scaleY");
        RenaiWidgetOpenGL::SetScaleY(y);
    }
    std::vector<std::string> myCalls;
};

class WidgetOpenGLTest : public NullToolkitTest
{
protected:
    // Built with new, so the test detaches and deletes it itself.
    ProbeWidget* Attach(const char* name)
    {
        auto* w = new ProbeWidget(name);
        // The unique_ptr below owns the widget; the parent must not delete it too.
        w->setDestroyedByParent(false);
        myRoot->addChild(w);
        myWidgets.emplace_back(w);
        return w;
    }

    void TearDown() override
    {
        // Detaching comes first, so that no parent is left with a pointer to a deleted child.
        for (auto& w : myWidgets)
        {
            if (w->getParent() != nullptr)
            {
                w->getParent()->removeChild(w.get());
            }
        }
        myWidgets.clear();
        NullToolkitTest::TearDown();
    }

    std::vector<std::unique_ptr<ProbeWidget>> myWidgets;
};

}  // namespace

TEST_F(WidgetOpenGLTest, DefaultsAndSettersThroughTheVirtualOperations)
{
    ProbeWidget* w = Attach("gl");
    EXPECT_EQ(w->GetRed(), 1.0f);
    EXPECT_EQ(w->GetGreen(), 1.0f);
    EXPECT_EQ(w->GetBlue(), 1.0f);
    EXPECT_EQ(w->GetAlpha(), 1.0f);
    EXPECT_EQ(w->GetZ(), 0.0f);
    EXPECT_EQ(w->GetRotationAngle(), 0.0f);

    w->SetColor(0.25f, 0.5f, 0.75f, 0.5f);
    // Green and blue have no recording override here, so they are missing from the list and are
    // checked through their getters.
    EXPECT_EQ(w->myCalls, (std::vector<std::string>{"red", "alpha"}));
    EXPECT_EQ(w->GetGreen(), 0.5f);
    EXPECT_EQ(w->GetBlue(), 0.75f);
    // The alpha is the toolkit window's own; the copy follows its change notification.
    EXPECT_EQ(w->GetAlpha(), 0.5f);
    EXPECT_EQ(w->getAlpha(), 0.5f);
    EXPECT_EQ(w->StoredAlpha(), 0.5f);
    // Set on the toolkit window directly, past SetAlpha, and the copy still has to follow.
    w->setAlpha(0.3f);
    EXPECT_EQ(w->StoredAlpha(), 0.3f);

    w->myCalls.clear();
    w->SetScale(2.0f, 3.0f, 4.0f);
    // SetScale reaches SetScaleY through the virtual call; x and z are not recorded by this class.
    EXPECT_EQ(w->myCalls, (std::vector<std::string>{"scaleY"}));

    w->SetZ(0.8f);
    w->SetRotationAngleX(10.0f);
    w->SetRotationAngleY(20.0f);
    w->SetRotationAngleZ(30.0f);
    EXPECT_EQ(w->GetZ(), 0.8f);
    EXPECT_EQ(w->GetRotationAngleX(), 10.0f);
    EXPECT_EQ(w->GetRotationAngleY(), 20.0f);
    EXPECT_EQ(w->GetRotationAngleZ(), 30.0f);
}

TEST_F(WidgetOpenGLTest, ChildTypeAlphaReachesOnlyDirectChildrenOfThatType)
{
    CEGUI::Window* panel = Create("DefaultWindow", "panel");
    CEGUI::Window* text = Create("test/StaticText", "text", panel);
    CEGUI::Window* other = Create("DefaultWindow", "other", panel);
    CEGUI::Window* nested = Create("test/StaticText", "nested", other);
    // The match needs both the type and a direct parent: "other" fails on type, "nested" on depth.
    // getAlpha gives a window's own alpha, without that of its parents.
    SetChildTypeAlpha(panel, "test/StaticText", 0.25f);
    EXPECT_EQ(text->getAlpha(), 0.25f);
    EXPECT_EQ(other->getAlpha(), 1.0f);
    EXPECT_EQ(nested->getAlpha(), 1.0f);
    // A null parent must be accepted; the test passes if the call returns.
    SetChildTypeAlpha(nullptr, "test/StaticText", 0.5f);
}

TEST_F(WidgetOpenGLTest, LayoutDiagnosticsPrintSizesAndCorrections)
{
    // The root is 1000 x 500 pixels.
    CEGUI::Window* box = Create("DefaultWindow", "box");
    box->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0.2f, 0),
                              CEGUI::UDim(0.2f, 0)));
    // Capturing starts after the box is set up, so the text compared is that of the two checks.
    testing::internal::CaptureStdout();
    // The box is 200 x 100 pixels, ratio 2. To reach 1, either the width becomes 100 of 1000,
    // which is 0.1, or the height 200 of 500, which is 0.4.
    CheckWindowAspect(box, 1.0f);
    // The last line gives actual over wanted size: 200 / 100 and 100 / 50, both 2.
    CheckWindowSize(box, 100.0f, 50.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "{box} w: 200 h: 100 Ratio: 2 Want: 1\n"
              "a) width: 0.1\n"
              "b) height: 0.4\n"
              "box: w=100 h=50\n"
              "nw: 2 nh: 2\n");
}
