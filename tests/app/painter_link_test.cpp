// Both ends of the link in one process, each with its own window in a private link
// directory, their messages pumped by hand and their timers fired by the test: the
// handshake, the round trip and the failures, without waiting on any clock.

#include "app/painter_link.h"
#include "link/host_link.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace daub {
namespace {

using platform::LinkMessage;
using platform::LinkWindow;

// Timers that only record; the test fires them.
class ManualTimers : public link::LinkTimers {
public:
    void start(int timer, std::chrono::milliseconds period) override { running[timer] = period; }
    void stop(int timer) override { running.erase(timer); }
    std::map<int, std::chrono::milliseconds> running;
};

bool mappingExists(const std::filesystem::path& dir)
{
    return std::filesystem::exists("/dev/shm" + platform::SharedBlock::systemName(dir, platform::kLinkMappingName));
}

struct LinkPair : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    Session session{ui};
    LinkWindow painterWindow = LinkWindow::open(dir.path()).value();
    LinkWindow hostWindow = LinkWindow::open(dir.path()).value();
    ManualTimers painterTimers, hostTimers;
    PainterLink painter{session, painterWindow, dir.path(), painterTimers, {}, {}};
    std::vector<std::string> hostMessages;
    int collected = 0, failures = 0, painterStarts = 0;
    std::optional<link::LinkReturn> returned;
    std::vector<std::vector<std::uint8_t>> returnedPixels;
    std::unique_ptr<link::HostLink> host;

    std::vector<std::uint8_t> colour{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}; // 2x2
    std::vector<std::uint8_t> bump{0, 64, 128, 255};                                    // 2x2

    void SetUp() override { makeHost(link::HostKind::Max); }

    void makeHost(link::HostKind kind)
    {
        link::HostLink::Events events;
        events.startPainter = [this] { return ++painterStarts, true; };
        events.message = [this](std::string_view text) { hostMessages.emplace_back(text); };
        events.meshCollected = [this] { ++collected; };
        events.failed = [this] { ++failures; };
        events.returned = [this](const link::LinkReturn& block) {
            returned = block;
            // The spans die with the host's view: keep copies.
            for (auto& m : returned->materials)
                for (auto& map : m.maps)
                    if (map.present)
                        map.pixels = returnedPixels.emplace_back(map.pixels.begin(), map.pixels.end());
        };
        host = std::make_unique<link::HostLink>(hostWindow, dir.path(), kind, hostTimers, link::LinkTimings{}, events);
    }

    // One face with a material that has a Colour and a Bump map, one without maps.
    link::LinkMesh mesh() const
    {
        link::LinkMesh m;
        m.resize(3, 1);
        m.objects = {link::LinkObject{3, 1, 0, 0, "tri", link::kLinkObjectHasTexture}};
        m.vertex = {std::vector<float>{0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        m.corner = {std::vector<std::int32_t>{0}, {1}, {2}};
        m.cornerUV = {std::vector<std::int32_t>{0}, {65536}, {65536}, {65536}, {0}, {0}};
        m.faceNormal = {std::vector<float>{0}, {0}, {1}};
        m.faceMaterial = {1};
        m.edgeFlags = {7};
        link::LinkMaterial painted;
        painted.name = "Painted";
        painted.map(link::LinkMapKind::Colour) = {true, "C.TGA", 2, 2, 24, colour};
        painted.map(link::LinkMapKind::Bump) = {true, "B.TGA", 2, 2, 8, bump};
        link::LinkMaterial plain;
        plain.name = "Plain";
        plain.diffuse = 0x00FF0000;
        m.materials = {painted, plain};
        return m;
    }

    // Delivers waiting messages on both sides until none is left.
    void pump()
    {
        for (bool any = true; any;) {
            any = false;
            while (auto m = painterWindow.receive()) {
                painter.onMessage(*m);
                any = true;
            }
            while (auto m = hostWindow.receive()) {
                host->onMessage(*m);
                any = true;
            }
        }
    }

    void markPainterRunning() { ASSERT_TRUE(platform::AtomTable(dir.path()).add(platform::kRunningAtomName)); }
};

TEST_F(LinkPair, RoundTripFromHostToPainterAndBack)
{
    markPainterRunning();
    host->paint(mesh());
    EXPECT_EQ(hostTimers.running.at(link::HostLink::kResponseTimer), std::chrono::milliseconds(10000));
    pump();
    EXPECT_EQ(collected, 1);
    EXPECT_TRUE(hostTimers.running.empty());
    EXPECT_EQ(host->painterWindow(), painterWindow.id());
    EXPECT_EQ(painter.hostWindow(), hostWindow.id());
    EXPECT_FALSE(mappingExists(dir.path())) << "the mesh block is gone once collected";

    // The painter's scene: the received one, an untitled new document.
    ASSERT_EQ(session.scene.faceCount, 1);
    ASSERT_EQ(session.scene.materialCount, 2);
    EXPECT_EQ(session.documentPath, "Untitled");
    EXPECT_FALSE(session.documentChanged);
    const Material& painted = session.scene.materials[1];
    EXPECT_EQ(painted.stack(MapType::Colour).layerCount, 2) << "the received map is the base layer";
    EXPECT_EQ(painted.stack(MapType::Bump).layerCount, 2);
    EXPECT_EQ(painted.stack(MapType::Opacity).layerCount, 1);
    EXPECT_NE(std::find(ui.statusTexts.begin(), ui.statusTexts.end(), "Getting 3D Scene  -  Please wait..."),
              ui.statusTexts.end());

    session.prefs.overwriteBitmaps = 0;
    session.prefs.bitmapNamePrefix = "new_";
    ASSERT_TRUE(painter.sendReturn());
    EXPECT_EQ(painterTimers.running.at(PainterLink::kReturnTimer), std::chrono::milliseconds(10000));
    EXPECT_TRUE(painter.awaitingCollection());
    pump();
    EXPECT_FALSE(painter.awaitingCollection());
    EXPECT_TRUE(painterTimers.running.empty());
    EXPECT_FALSE(mappingExists(dir.path()));
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned->overwrite, 0);
    EXPECT_EQ(returned->prefix, "new_");
    ASSERT_EQ(returned->materials.size(), 2u);
    const auto& back = returned->materials[0];
    EXPECT_EQ(back.textured, 1);
    ASSERT_TRUE(back.map(link::LinkMapKind::Colour).present);
    // Unpainted, the renderer layer is the map as it came: same rows, same bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(back.map(link::LinkMapKind::Colour).pixels.begin(),
                                        back.map(link::LinkMapKind::Colour).pixels.end()),
              colour);
    EXPECT_EQ(std::vector<std::uint8_t>(back.map(link::LinkMapKind::Bump).pixels.begin(),
                                        back.map(link::LinkMapKind::Bump).pixels.end()),
              bump);
    EXPECT_FALSE(back.map(link::LinkMapKind::Opacity).present) << "a stack of the renderer layer alone stays home";
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    EXPECT_TRUE(hostMessages.empty());
}

TEST_F(LinkPair, CallsAreAnsweredToTheirOwnWindowWithTheHostKind)
{
    auto second = LinkWindow::open(dir.path()).value();
    hostWindow.post(painterWindow.id(), {"DaubLink:MaxCalling", hostWindow.id(), 0});
    second.post(painterWindow.id(), {"DaubLink:SICalling", second.id(), 0});
    while (auto m = painterWindow.receive())
        painter.onMessage(*m);
    EXPECT_EQ(painter.hostKind(), link::HostKind::SoftImage) << "the last call decides";
    for (const LinkWindow* w : {&hostWindow, &second}) {
        const auto answer = w->receive();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->name, "DaubLink:DaubLinkReplying");
        EXPECT_EQ(answer->wParam, painterWindow.id());
        EXPECT_EQ(answer->lParam, 0u);
    }
}

TEST_F(LinkPair, HostTimeOutsAndAPainterThatNeverStarts)
{
    // A marker left by a painter that does not answer: the call times out, the marker
    // goes, and the next Paint starts a painter.
    markPainterRunning();
    host->paint(mesh());
    host->onTimer(link::HostLink::kResponseTimer);
    EXPECT_EQ(hostMessages, std::vector<std::string>{"Time Out error.  Daubwerk didn't respond.  Trying again may help."});
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(platform::AtomTable(dir.path()).find(platform::kRunningAtomName));
    EXPECT_FALSE(host->busy());

    while (painterWindow.receive()) {
    }
    host->paint(mesh());
    EXPECT_EQ(painterStarts, 1);
    EXPECT_EQ(hostTimers.running.at(link::HostLink::kStartupTimer), std::chrono::milliseconds(1000));
    for (int tick = 1; tick < 40; ++tick)
        host->onTimer(link::HostLink::kStartupTimer);
    EXPECT_EQ(failures, 1) << "39 ticks are not yet the end";
    host->onTimer(link::HostLink::kStartupTimer);
    EXPECT_EQ(hostMessages.back(), "Unable to start Daubwerk.");
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(hostTimers.running.empty());

    // The painter appears during the poll: the call goes out and gets its answer.
    host->paint(mesh());
    host->onTimer(link::HostLink::kStartupTimer);
    markPainterRunning();
    host->onTimer(link::HostLink::kStartupTimer);
    EXPECT_EQ(hostTimers.running.count(link::HostLink::kStartupTimer), 0u);
    pump();
    EXPECT_EQ(collected, 1);
}

TEST_F(LinkPair, ABlockThatNobodyCollectsTimesOutOnBothSides)
{
    markPainterRunning();
    host->paint(mesh());
    // The painter answers the call but never reads the block: the host's collection
    // time-out.
    ASSERT_TRUE(painterWindow.receive());
    host->onMessage({"DaubLink:DaubLinkReplying", painterWindow.id(), 0});
    EXPECT_EQ(hostTimers.running.at(link::HostLink::kResponseTimer), std::chrono::milliseconds(30000));
    EXPECT_TRUE(mappingExists(dir.path()));
    host->onTimer(link::HostLink::kResponseTimer);
    EXPECT_FALSE(mappingExists(dir.path())) << "the host lets its block go";
    EXPECT_EQ(failures, 1);

    // A return block nobody collects: the painter's time-out frees the mapping.
    while (painterWindow.receive()) {
    }
    markPainterRunning();
    host->paint(mesh());
    pump();
    ASSERT_EQ(collected, 1);
    ASSERT_TRUE(painter.sendReturn());
    while (hostWindow.receive()) {
    }
    // Sending again before collection recovers the old mapping first.
    ASSERT_TRUE(painter.sendReturn());
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"3D Host didn't collect last materials.\nAttempting to recover."});
    painter.onTimer(PainterLink::kReturnTimer);
    EXPECT_EQ(ui.messageTexts().back(), "Time Out error.  3D Host didn't respond");
    EXPECT_FALSE(painter.awaitingCollection());
    EXPECT_TRUE(painterTimers.running.empty());
    EXPECT_FALSE(mappingExists(dir.path()));
}

TEST_F(LinkPair, PainterFailuresAndTheirTexts)
{
    // Go! before any host sent a scene.
    EXPECT_FALSE(painter.sendReturn());
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Cant send these materials to 3D Host.\nCommunications lost?"});
    EXPECT_FALSE(mappingExists(dir.path()));

    // A mesh message without a block: no acknowledgement.
    hostWindow.post(painterWindow.id(), {"DaubLink:DaubLinkMaxMesh", hostWindow.id(), 0});
    while (auto m = painterWindow.receive())
        painter.onMessage(*m);
    EXPECT_EQ(ui.messageTexts().back(), "Error 2 creating Memory share");
    EXPECT_FALSE(hostWindow.receive().has_value());

    // A damaged block: acknowledged (the host is free), then refused whole.
    platform::SharedBlock::Error error{};
    auto block = platform::SharedBlock::create(dir.path(), platform::kLinkMappingName, 4096, error);
    ASSERT_EQ(error, platform::SharedBlock::Error::None);
    block.view()[0] = 1;   // one object ...
    block.view()[8] = 0xFF; // ... and a face count whose arrays run far past the end
    block.unmap();
    hostWindow.post(painterWindow.id(), {"DaubLink:DaubLinkMaxMesh", hostWindow.id(), 0});
    while (auto m = painterWindow.receive())
        painter.onMessage(*m);
    const auto ack = hostWindow.receive();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->lParam, 1u);
    EXPECT_EQ(ui.messageTexts().back(), "Daubwerk experienced problems loading file:  - 3D Scene");
    EXPECT_TRUE(session.scene.empty());

    // The host, meanwhile, cannot make its block while one of the name is held.
    markPainterRunning();
    host->paint(mesh());
    pump();
    EXPECT_EQ(hostMessages.back(), "Error 1 creating Memory share.\nMax will need to be restarted");
    block.release();
}

TEST_F(LinkPair, RenderLayerOnObjectAsksFirst)
{
    markPainterRunning();
    host->paint(mesh());
    pump();
    session.scene.materials[2].renderLayerOnObject = 1;
    ui.answers = {MessageAnswer::No};
    EXPECT_FALSE(painter.sendReturn());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Render Layer On Object warning");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_FALSE(mappingExists(dir.path()));
    ui.answers = {MessageAnswer::Yes};
    EXPECT_TRUE(painter.sendReturn());
}

TEST_F(LinkPair, ReturnBlockOfMaterialsWithoutPaintLayers)
{
    markPainterRunning();
    host->paint(mesh());
    pump();
    // Only the renderer layers left: nothing to send but the records.
    for (Material& m : session.scene.materials)
        for (LayerStack& st : m.stacks)
            if (st.layerCount > 1)
                st.layerCount = 1;
    ASSERT_TRUE(painter.sendReturn());
    platform::SharedBlock::Error error{};
    auto block = platform::SharedBlock::open(dir.path(), platform::kLinkMappingName, error);
    ASSERT_EQ(error, platform::SharedBlock::Error::None);
    EXPECT_EQ(block.byteSize(), 168u + 336 * 2);
    pump();
    ASSERT_TRUE(returned);
    for (const auto& m : returned->materials)
        for (const auto& map : m.maps)
            EXPECT_FALSE(map.present);
}

} // namespace
} // namespace daub
