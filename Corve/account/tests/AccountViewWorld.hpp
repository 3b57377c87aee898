/*
 * Builds a signed-in store over simulated clocks, files and run loop, then hosts one view at a
 * time and drives it by hand: input goes to the content, a frame is drawn at an advancing time,
 * and the display list is kept for checks and pictures. Call show first, since looking up
 * elements, sending input and drawing need the content; settle alone tolerates its absence. Two
 * times run side by side, the world's and the frames', and settle moves both.
 */
#pragma once
// The account screens in a window's content over a simulated world: a store signed in through a
// fake sign-in service, clicks and keys by element identity, and pictures once animations settle.

#include "Corve/account/tests/AccountFakes.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace corve::testing {

inline std::function<bool(const ui::Element&)> hasId(const std::string& id) {
    return [id](const ui::Element& e) { return e.explicitId && *e.explicitId == ui::Identity(id); };
}

struct AccountViewWorld {
    AccountViewWorld() {
        // The order matters: GET /api/me gets meReply, read afresh at each request, while another
        // GET, such as one for /api/me/profile, falls through to the empty profile.
        http.handler = [this](const platform::HttpRequest& r) -> platform::HttpResult {
            if (r.method == "GET" && r.url.ends_with("/api/me")) return reply(200, meReply);
            if (r.method == "GET") return reply(200, R"({"profile":null})");
            return reply(204, "");
        };
        world.files.createDirectories(folder);
        store = std::make_unique<AccountStore>(AccountStore::Environment{
            world.runLoop, world.clocks, world.files, world.haptics,
            APIClient(http, world.runLoop, "https://api.test", "Corve/1 macOS"),
            AccountCacheFile::inFolder(world.files, folder), auth, Store(folder / "state.json"),
            [] { return Calendar("Europe/London", "en_GB"); }, [] {}, nullptr});
        world.advance(2);
    }

    void show(ui::View view, ui::Size at = {980, 680}, ui::Environment environment = {}) {
        size = at;
        // The environment holds a pointer to this world's own platform, so the content must not
        // outlive the world.
        environment.set<ui::PlatformKey>(&platform);
        content = std::make_unique<ui::ViewWindowContent>(std::move(view), environment);
        frame();
    }
    void frame(double dt = 1.0 / 60) { last = content->draw(size, time += dt); }
    // Lets the run loop deliver, then draws.
    void settle(double seconds = 1) {
        world.advance(seconds);
        if (!content) return;
        frame(seconds);
        frame();
    }
    const ui::Element* byId(const std::string& id) const { return content->host().root()->find(hasId(id)); }
    bool has(const std::string& id) const { return byId(id) != nullptr; }
    // Whether the control under `id` takes input: the environment its text is drawn in.
    bool isEnabled(const std::string& id) const {
        // An unknown id and an element without text also give false, so pair a false result with
        // has().
        const ui::Element* e = byId(id);
        const ui::Element* t = e ? e->find([](const ui::Element& x) { return x.kind == ui::ViewKind::text; }) : nullptr;
        return t && t->environment->isEnabled;
    }
    void clickAt(ui::Point at) {
        for (auto kind : {ui::PointerEvent::Kind::down, ui::PointerEvent::Kind::up}) {
            ui::PointerEvent p;
            p.kind = kind;
            p.location = at;
            content->pointer(p);
        }
        frame();
    }
    void click(const std::string& id) {
        const ui::Element* e = byId(id);
        // The assertion leaves only this function; the calling test goes on without the click.
        ASSERT_TRUE(e) << id;
        clickAt(e->frame.center());
    }
    void key(ui::Key k) {
        content->key(ui::KeyEvent::down(k));
        frame();
    }
    void type(const std::string& text) {
        content->key(ui::KeyEvent::typed(text));
        frame();
    }
    // The pixels once every animation has arrived, over `background`.
    ui::Bitmap render(ui::Color background = CorvePalette::bg.light.color()) {
        // Five seconds carry running animations past their ends, and the second frame draws what
        // then stands.
        frame(5);
        frame();
        ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
        bitmap.fill(background);
        ui::RasterRenderer().render(last, bitmap, 1);
        return bitmap;
    }

    // Declaration order matters: the members below are built from world, and content, declared
    // after store, is destroyed before it, so a view never outlives the store it points to.
    platform::sim::SimWorld world;
    platform::Platform platform = world.platform();
    FakeHttp http{world.runLoop};
    FakeAuth auth{world.runLoop};
    std::string meReply = R"({"user":{"id":"u1","email":"ann@example.org","name":"Ann"}})";
    std::filesystem::path folder = world.files.root() / "Corve";
    std::unique_ptr<AccountStore> store;
    ui::Size size;
    std::unique_ptr<ui::ViewWindowContent> content;
    ui::DisplayList last;
    double time = 0;
};

} // namespace corve::testing
