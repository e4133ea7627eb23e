// Widgets: hit tests, click routing, checkbox and selector stepping, and what they draw.
#include "app/Settings.h"
#include "render/RecordingDevice.h"
#include "audio/AudioComponent.h"
#include "audio/ComponentRegistry.h"
#include "ui/GuiElement.h"
#include "support/TestBitmaps.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

// Records that a click reached it and then passes the click on to the base class, so the normal
// handling still takes place. The log must be set before the first click, because it is used
// without a null check.
struct Probe : GuiElement {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void OnClick(int32_t px, int32_t py) override
    {
        log->push_back(name);
        GuiElement::OnClick(px, py);
    }
};

TEST(GuiElement, ClickGoesToRootCallbackThenFirstChildHitWithEdgesInside)
{
    std::vector<std::string> log;
    GuiElement root;
    // The root is given no bounds, yet its callback runs for every click in the table. OnClick
    // does not test the element's own rectangle; a parent tests its children before it passes a
    // click down.
    root.onClick = [&] { log.push_back("root"); };
    Probe a;
    a.log = &log;
    a.name = "a";
    a.SetBounds(10, 10, 100, 50);
    // The copy takes over the log pointer as well, so all three probes write to the same list.
    Probe b = a;
    b.name = "b"; // same rectangle, added later: never reached while a is hit
    Probe c = a;
    c.name = "c";
    c.SetBounds(200, 10, 20, 20);
    // The order here decides who gets a click when rectangles overlap: the search ends at the
    // first hit.
    root.children = {&a, &b, &c};

    struct Case {
        int32_t x, y;
        std::vector<std::string> expected;
    };
    // "a" covers x from 10 to 110 and y from 10 to 60 with both ends included, so 110 hits and 111
    // misses. The point 220, 30 is the far corner of "c", while 199, 9 is one pixel outside its
    // near corner.
    const Case cases[] = {
        {110, 60, {"root", "a"}}, // bottom-right corner counts as inside
        {10, 10, {"root", "a"}},
        {111, 30, {"root"}},      // outside every child: only the root's callback
        {220, 30, {"root", "c"}},
        {199, 9, {"root"}},
    };
    for (const auto& k : cases) {
        log.clear();
        root.OnClick(k.x, k.y);
        EXPECT_EQ(log, k.expected) << k.x << "," << k.y;
    }
}

TEST(GuiCheckbox, TogglesAndDrawsFilledOrOutlined)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    auto& device = *static_cast<RecordingDevice*>(renderer.GetDevice());
    GuiCheckbox box;
    // The fraction .7 tells truncation from rounding: cut off it gives 370, rounded it would give
    // 371.
    box.SetBounds(370.7f, 50, 20, 20);
    box.Render(&renderer);
    // The point lies outside the box and still toggles it, since the hit test is the parent's
    // task. The draws are not cleared in between, so entry 0 shows the unticked state and entry 1
    // the ticked one.
    box.OnClick(0, 0);
    box.Render(&renderer);
    box.OnClick(0, 0);
    EXPECT_FALSE(box.ticked);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].kind, Draw2D::Kind::DrawRect);
    EXPECT_EQ(device.draws[1].kind, Draw2D::Kind::FillRect);
    EXPECT_EQ(device.draws[1].rect.left, 370.0f); // truncated to whole pixels
}

TEST(GuiSelector, StepsWithWrapAroundAndIgnoresUnknownValues)
{
    using W = WindowMode;
    struct Case {
        W start;
        int32_t clickX;
        W expected;
        bool raised;
    };
    // The selector spans x from 140 to 340, which puts its centre at 240: 239 steps back and 240
    // steps forward. Stepping back from the first of the three modes gives the last. The value 7
    // is not among the choices, so there is no position to step from, and both value and callback
    // are left alone.
    const Case cases[] = {
        {W::Windowed, 150, W::Fullscreen, true}, // left half steps back, wrapping
        {W::Windowed, 300, W::Borderless, true}, // right half steps forward
        {W::Fullscreen, 240, W::Windowed, true}, // the centre line belongs to the right half
        {W::Borderless, 239, W::Windowed, true},
        {static_cast<W>(7), 150, static_cast<W>(7), false},
        {static_cast<W>(7), 300, static_cast<W>(7), false},
    };
    for (const auto& c : cases) {
        GuiSelector<W> selector({W::Windowed, W::Borderless, W::Fullscreen}, c.start);
        selector.SetBounds(140, 60, 200, 30);
        std::vector<std::pair<W, W>> changes;
        selector.onChange = [&](W from, W to) { changes.emplace_back(from, to); };
        selector.OnClick(c.clickX, 70);
        EXPECT_EQ(selector.current, c.expected) << c.clickX;
        EXPECT_EQ(changes.size(), c.raised ? 1u : 0u);
        // Without this guard a case that expects no change would read the first element of an
        // empty vector.
        if (c.raised)
            EXPECT_EQ(changes[0], std::make_pair(c.start, c.expected));
    }
    // With a single choice the step wraps round to the same value, and the callback still runs,
    // with 4 as both old and new value. A handler must not assume that the two differ.
    GuiSelector<int> single({4}, 4);
    single.SetBounds(0, 0, 100, 10);
    std::vector<std::pair<int, int>> changes;
    single.onChange = [&](int from, int to) { changes.emplace_back(from, to); };
    single.OnClick(80, 5);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{4, 4}}));
    GuiSelector<int> bare({1, 2}, 1);
    // The callback is called without checking that one is set, and an empty std::function throws.
    // Whoever creates a selector has to assign onChange before it can be clicked.
    EXPECT_THROW(bare.OnClick(0, 0), std::bad_function_call);
}

// Clicks that a widget takes are heard; clicks beside every widget and steps a selector
// refuses are not.
TEST(Widgets, TakenClicksRequestTheClickSound)
{
    ComponentRegistry registry;
    SoundEffects sounds(registry);
    // Counts the pending click sounds and removes all audio components, so the next count starts
    // from zero. A click counts when it plays once and has no position in the world, as fits a
    // menu sound.
    auto takeClicks = [&] {
        ComponentArray<AudioComponent>& components = registry.GetComponentArray<AudioComponent>();
        size_t clicks = 0;
        for (Entity entity : components.Entities()) {
            const AudioComponent& c = components.Get(entity);
            clicks += c.asset == Sounds::kClick && c.oneShot && !c.positional;
            components.Remove(entity);
        }
        return clicks;
    };
    // Discards anything already requested during set-up, so the first case counts its own click
    // alone.
    takeClicks();
    GuiElement root;
    root.SetBounds(0, 0, 400, 300);
    GuiButton button;
    button.SetBounds(10, 10, 100, 30);
    GuiCheckbox checkbox;
    checkbox.SetBounds(10, 60, 20, 20);
    GuiSelector<int> selector({1, 2}, 1);
    selector.SetBounds(10, 100, 200, 30);
    // Needed even though the test ignores the change, because a step without a callback throws.
    selector.onChange = [](int, int) {};
    // The value 5 is not among the choices, so this selector refuses every step and must stay
    // silent.
    GuiSelector<int> stuck({1, 2}, 5);
    stuck.SetBounds(10, 150, 200, 30);
    stuck.onChange = [](int, int) {};
    root.children = {&button, &checkbox, &selector, &stuck};
    // The widgets are never given the sounds directly. They depend on this call to the root, which
    // is made once they are its children.
    root.SetSounds(&sounds);

    // In order: the button, the checkbox, the working selector, the stuck one, and a point inside
    // the root but beside every widget.
    const struct {
        int32_t x, y;
        size_t clicks;
    } cases[] = {{50, 20, 1}, {20, 70, 1}, {150, 110, 1}, {150, 160, 0}, {300, 250, 0}};
    for (const auto& c : cases) {
        root.OnClick(c.x, c.y);
        EXPECT_EQ(takeClicks(), c.clicks) << c.x << "," << c.y;
    }
}

TEST(GuiSelector, DrawsFrameLabelAndTwoArrows)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    auto& device = *static_cast<RecordingDevice*>(renderer.GetDevice());
    GuiSelector<int> selector({1, 2}, 2);
    selector.SetBounds(140, 60, 200, 30);
    // Turns the current value into the text shown, so the 2 appears as "value 2".
    selector.label = [](int v) { return "value " + std::to_string(v); };
    selector.textColor = {1, 1, 1};
    selector.Render(&renderer);
    // The order of drawing is frame, label, left arrow, right arrow, and the indexes below rely on
    // it.
    ASSERT_EQ(device.draws.size(), 4u);
    EXPECT_EQ(device.draws[0].kind, Draw2D::Kind::DrawRect);
    EXPECT_EQ(device.draws[1].text, "value 2");
    const std::vector<Point2> left = device.draws[2].points;
    const std::vector<Point2> right = device.draws[3].points;
    ASSERT_EQ(left.size(), 3u);
    ASSERT_EQ(right.size(), 3u);
    // The left tip lies 10 inside the edge, 140 + 10 = 150, at half height, 60 + 15 = 75. The
    // arrow is 10 wide and reaches 5 below the middle, giving 160 and 80. The right arrow mirrors
    // it from the edge at 340, with its tip at 330 and its base at 320.
    EXPECT_FLOAT_EQ(left[0].x, 150);
    EXPECT_FLOAT_EQ(left[0].y, 75);
    EXPECT_FLOAT_EQ(left[1].x, 160);
    EXPECT_FLOAT_EQ(left[2].y, 80);
    EXPECT_FLOAT_EQ(right[0].x, 330);
    EXPECT_FLOAT_EQ(right[1].x, 320);
    EXPECT_FLOAT_EQ(right[2].y, 80);
}

TEST(GuiButton, ColourTintsTheImageWithTheMenusGreyAsNeutral)
{
    struct Case {
        Color3 color, tint;
    };
    // Each channel is divided by the neutral 0.4 and capped at 1. For the second case 0.6 / 0.4 =
    // 1.5 becomes 1, and 0.2 / 0.4 gives 0.5. A colour can therefore darken the image but not
    // brighten it.
    const Case cases[] = {
        {{0.4f, 0.4f, 0.4f}, {1, 1, 1}},
        {{0.6f, 0.2f, 0.2f}, {1, 0.5f, 0.5f}},
        {{0.2f, 0.6f, 0.2f}, {0.5f, 1, 0.5f}},
        {{0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        GuiButton button;
        button.color = c.color;
        const Color3 tint = button.Tint();
        EXPECT_FLOAT_EQ(tint.r, c.tint.r);
        EXPECT_FLOAT_EQ(tint.g, c.tint.g);
        EXPECT_FLOAT_EQ(tint.b, c.tint.b);
    }
}

TEST(GuiButton, DrawsItsImageAndCentredText)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    auto& device = *static_cast<RecordingDevice*>(renderer.GetDevice());
    // Registers a bitmap under the name the button asks for, so that there is an image to draw.
    Testing::AddBitmaps(renderer, {"MenuButton"});
    GuiButton button;
    button.SetBounds(624.5f, 50, 300, 80);
    button.text = "Settings";
    button.Render(&renderer);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].kind, Draw2D::Kind::Bitmap);
    // The image keeps its fractional position, while the text rectangle checked below starts at
    // the same edge cut to a whole pixel, 624. That rectangle begins at the button's edge and not
    // at the first letter.
    EXPECT_FLOAT_EQ(device.draws[0].rect.left, 624.5f);
    EXPECT_EQ(device.draws[0].color, (Color3{1, 1, 1})); // white: the image as it is
    EXPECT_EQ(device.draws[1].kind, Draw2D::Kind::Text);
    EXPECT_EQ(device.draws[1].text, "Settings");
    EXPECT_FLOAT_EQ(device.draws[1].rect.left, 624.0f);
}

} // namespace
} // namespace Dravo
