/*
 * Replays scripted touches, keys and gestures against small component trees and compares the log
 * of what each component received with an expected text. Each table row carries a builder, a
 * script and the expected log; a single test walks the rows, clearing the scene, the touches and
 * the log before it builds and runs each one. The log's order matters as much as its content,
 * since it shows who was asked first and where an input stopped.
 */
#include "InputProbe.h"
#include "QNKeyCode.h"

#include <functional>

namespace {

// One scene and one script per case: what reaches which component, in order. The scene is built
// on layer 1 over the floor of layer 0; "floor:..." means the input fell through.
struct InputCase
{
    const char* name;
    // The word class declares the fixture's name here, ahead of its definition, so that the table
    // type can refer to it.
    std::function<void(class ComponentInput&)> build;
    // Each string is one dispatch, so "e1 e2" ends two touches together. The letters b, m and e
    // begin, move and end the numbered touch, with x and y for the first two; c cancels, and hold
    // lets seconds pass. In a pan the middle two numbers are the point, while the first and the
    // last two show up in the log.
    std::vector<std::string> script;
    std::string expected;
};

class ComponentInput : public InputScene
{
public:
    using InputScene::Add;
};

const InputCase kCases[] = {
    {"a touchable component swallows a touch that began inside it",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50); },
     {"b1 20 20", "e1"},
     "a:down, a:up-in"},
    {"without swallowing the same touch falls through",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50)->SetSwallowTouches(false); },
     {"b1 20 20", "e1"},
     "a:down, floor:down, a:up-in, floor:up-in"},
    {"a callback answering true takes the touch without swallowing",
     [](ComponentInput& s) {
         Probe* a = s.Add("a", 10, 10, 100, 50);
         // Swallowing is off as in the case before, so only the true answer keeps the touch from
         // the floor.
         a->SetSwallowTouches(false);
         a->answer = true;
     },
     {"b1 20 20", "e1"},
     "a:down, a:up-in"},
    {"a touch beginning outside every component of a layer reaches the layer below",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50); },
     {"b1 200 150", "m1 20 20", "e1"},
     "floor:down, floor:moved-in, floor:up-in"},
    {"nothing inside a container that is not enabled",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         // The touch at 20 20 lies inside the button, yet its disabled parent shuts out the whole
         // subtree.
         box->_enabled = false;
         s.Add("button", 10, 10, 50, 20, box);
     },
     {"b1 20 20", "e1"},
     "floor:down, floor:up-in"},
    {"an enabled container that is not touchable passes touches to its children",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         // The second touch, at 150 50, hits the box but no child, and so shows that the box
         // itself takes nothing.
         box->_touchable = false;
         s.Add("button", 10, 10, 50, 20, box);
     },
     {"b1 20 20", "e1", "b1 150 50", "e1"},
     "button:down, button:up-in, floor:down, floor:up-in"},
    {"an invisible child takes no part",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         s.Add("button", 10, 10, 50, 20, box)->_visible = false;
     },
     {"b1 20 20", "e1"},
     "box:down, box:up-in"},
    {"children are offered the touch from the top of the draw order down",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         s.Add("under", 10, 10, 50, 20, box);
         // The point 30 15 lies in both children; the one added later is drawn on top and is asked
         // first.
         s.Add("over", 20, 10, 50, 20, box);
     },
     {"b1 30 15", "e1"},
     "over:down, over:up-in"},
    {"began on a child, ended outside it inside the parent: the child's up-outside only",
     [](ComponentInput& s) {
         Probe* parent = s.Add("parent", 0, 0, 200, 100);
         // The touch stays with the child it began on, so the parent logs nothing although 150 50
         // is inside it.
         s.Add("child", 10, 10, 50, 20, parent);
     },
     {"b1 20 20", "m1 150 50", "e1"},
     "child:down, child:moved-out, child:up-out"},
    {"moving inside keeps firing moved-inside; the start point picks the component",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50); },
     {"b1 20 20", "m1 30 30", "m1 300 190", "m1 40 40", "e1"},
     "a:down, a:moved-in, a:moved-out, a:moved-in, a:up-in"},
    {"a second finger on a held component is refused by it and falls through; owners are not asked "
     "for its end",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50)->_exclusiveTouch = false; },
     {"b1 20 20", "b2 30 30", "e2", "e1"},
     "a:down, floor:down, a:up-in, a:up-in"},
    {"under exclusive capture the second finger is not even recorded",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50); },
     {"b1 20 20", "b2 30 30", "e2", "e1", "b2 30 30", "e2"},
     "a:down, refused, refused, a:up-in, a:down, a:up-in"},
    {"two touches ending in one dispatch: up-inside, then up-outside",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50); },
     {"b1 20 20 b2 30 30", "e1 e2"},
     "a:down, a:up-in, a:up-out"},
    {"a shared component owns every touch that begins inside it",
     [](ComponentInput& s) {
         Probe* a = s.Add("a", 10, 10, 100, 50);
         // Sharing alone is not enough: under exclusive capture the second finger would be refused
         // before it got here. Each touch then ends by its own last position, the first outside at
         // 300 190 and the second inside at 40 40.
         a->_sharedTouches = true;
         a->_exclusiveTouch = false;
     },
     {"b1 20 20", "b2 30 30", "m1 300 190 m2 40 40", "e1 e2"},
     "a:down, a:down, a:moved-out, a:moved-in, a:up-out, a:up-in"},
    {"a cancel ends every touch as ended; the first layer to handle the set ends the visit",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50)->_exclusiveTouch = false; },
     {"b1 20 20", "b2 200 150", "c"},
     "a:down, floor:down, a:up-in"},
    {"a one-shot hold timer of 0.5 s held 0.6 s fires once",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50)->HoldTimer(0.5f, true); },
     {"b1 20 20", "hold 0.6", "e1", "hold 1"},
     "a:down, a:timer, a:up-in"},
    {"a repeating hold timer held 1.1 s fires twice",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50)->HoldTimer(0.5f, false); },
     {"b1 20 20", "hold 1.1", "e1", "hold 1"},
     "a:down, a:timer, a:timer, a:up-in"},
    {"moving outside stops the hold timer; moving inside does not",
     [](ComponentInput& s) { s.Add("a", 10, 10, 100, 50)->HoldTimer(0.5f, false); },
     {"b1 20 20", "hold 0.3", "m1 30 30", "hold 0.3", "m1 300 190", "hold 1", "e1"},
     "a:down, a:moved-in, a:timer, a:moved-out, a:up-out"},
    {"keys go to the top component first, then down the tree",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         s.Add("under", 10, 10, 50, 20, box);
         // Keys have no position, so only draw order counts; the true answer ends the visit before
         // "under" or the box is asked.
         s.Add("over", 100, 10, 50, 20, box)->answer = true;
     },
     {"key 33", "key 3"},
     "over:key 33, over:key 3"},
    {"a key nobody takes passes every component on every layer",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         s.Add("child", 10, 10, 50, 20, box);
     },
     {"key 5"},
     "child:key 5, box:key 5, floor:key 5"},
    {"a gesture reaches only children under its point, top down",
     [](ComponentInput& s) {
         Probe* box = s.Add("box", 0, 0, 200, 100);
         s.Add("left", 0, 0, 100, 100, box)->gestureAnswer = true;
         s.Add("right", 100, 0, 100, 100, box)->gestureAnswer = true;
         // The cover spans x 50 to 70 and is asked first at 60 50, but does not answer true, so
         // the gesture goes on to "left". At 150 50 only "right" is hit, and 300 150 misses the
         // box altogether.
         s.Add("cover", 50, 0, 20, 100, box);
     },
     {"pan 0 60 50 0 -40", "pan 2 150 50 0 0", "pan 1 300 150 0 0"},
     "cover:gesture 0 0 -40, left:gesture 0 0 -40, right:gesture 2 0 0, floor:gesture 1 0 0"},
};

TEST_F(ComponentInput, Table)
{
    for (const InputCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // A fresh scene on layer 1 and a clean input manager for each case.
        gui.GetLayer(kLayerDialog)->RemoveAllSubviews(true);
        // A failed expectation does not end the loop, so touches and log entries left by one case
        // must not leak into the next.
        input.ForgetTouches();
        log.clear();
        c.build(*this);
        Run(c.script);
        EXPECT_EQ(Log(), c.expected);
        // Every script must leave no touch active, whether its touches were ended, refused or
        // cancelled.
        EXPECT_EQ(input.GetActiveTouchCount(), 0u);
    }
}

}  // namespace
