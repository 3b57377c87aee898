/*
 * Builds the screen shown before the system permission prompt and carries out its two answers.
 * Both button actions are built in the body and go to the static functions when the environment
 * has a platform; without one they just call the completion, so the screen can still be left.
 * Either static function stores the asked flag first. Turning on then waits for the system's
 * answer before completing, while declining completes at once.
 */
#include "Corve/shell/NotificationPrimer.hpp"

#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/FrostGlass.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

// Takes the weight first for readable calls and reorders the arguments for the spec, which wants
// size, line height and tracking before it.
CorveTextSpec sans(CorveWeight weight, double size, double lineHeight, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

ui::View centred(ui::View text) { return text.multilineTextAlignment(ui::TextAlignment::center); }

} // namespace

void NotificationPrimer::requestPermission(platform::Platform& platform, std::function<void()> done) {
    // Stored before the request rather than in its callback, so the question counts as asked even
    // if the answer never arrives.
    platform.defaults.setBool(MainWindow::kAskedKey, true);
    // The callback may run after this function has returned, so it keeps a pointer to the
    // platform, which must outlive the request. A refusal skips the haptic but still reaches done.
    platform::Platform* p = &platform;
    platform.notifications.requestAuthorization(true, [p, done = std::move(done)](bool granted) {
        if (granted) p->haptics.perform(platform::HapticPattern::levelChange);
        if (done) done();
    });
}

void NotificationPrimer::decline(platform::Platform& platform, const std::function<void()>& done) {
    platform.defaults.setBool(MainWindow::kAskedKey, true);
    if (done) done();
}

ui::View NotificationPrimer::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const CorveColors colors;
    // The actions capture copies of the callback and the platform pointer, not this view value, so
    // they don't depend on it still existing when a button is pressed.
    auto finish = done;
    auto turnOn = [platform, finish] {
        if (platform)
            requestPermission(*platform, finish);
        else if (finish)
            finish();
    };
    auto notNow = [platform, finish] {
        if (platform)
            decline(*platform, finish);
        else if (finish)
            finish();
    };

    // A fixed example, not a real rule: the name and times are literals. The trailing spacer takes
    // up the leftover width and keeps the mark and text at the leading edge.
    ui::View sample = ui::HStack(ui::VerticalAlignment::center, 12.0,
                                 {ui::View(CorveMark{1, 1}).frame(32, 32),
                                  ui::VStack(ui::HorizontalAlignment::leading, 2.0,
                                             {corveText(ui::Text(std::string("Deep work starts in 5 minutes")),
                                                        sans(CorveWeight::bold, 13, 18))
                                                  .foregroundStyle(colors.text()),
                                              corveText(ui::Text(std::string("Stillwend from 10:00 until 11:30.")),
                                                        sans(CorveWeight::regular, 13, 18))
                                                  .foregroundStyle(colors.textMuted())}),
                                  ui::Spacer(0)})
                          .padding(14);
    // The order matters: the 14 points of padding above lie inside the glass, while these 28 are
    // added after it and form the gap to the headline.
    sample = frostGlass(sample, 16).padding(ui::Edges(ui::Edge::bottom), 28);

    ui::View buttons =
        ui::VStack(ui::HorizontalAlignment::center, 10.0,
                   {ui::Button(ui::Text(std::string("Turn on notifications")), turnOn,
                               KeyButtonStyle{KeyButtonStyle::Kind::ink, 44, 16, 15})
                        .id("turnOn"),
                    ui::Button(ui::Text(std::string("Not now")), notNow, GhostButtonStyle{colors.textMuted(), 13, 32})
                        .id("notNow")})
            .padding(ui::Edges(ui::Edge::top), 28);

    // The stack's own spacing is 0, so the gaps come from the padding on its parts. The outer
    // padding is applied before the fixed width and counts towards it: 460 less 40 on each side
    // leaves 380 for the content. The light colour scheme is set on the whole scene, whatever the
    // system uses.
    const ui::View scene =
        ui::VStack(
            ui::HorizontalAlignment::center, 0.0,
            {sample,
             centred(corveText(ui::Text(std::string("A heads-up before each session.")),
                               sans(CorveWeight::bold, 28, 32, -0.01)))
                 .foregroundStyle(colors.text()),
             centred(corveText(ui::Text(std::string("Five minutes before a block starts, so you can wrap up.\nAnd "
                                                    "one note when a session is done. Nothing else.")),
                               sans(CorveWeight::regular, 15, 22)))
                 .foregroundStyle(colors.textMuted())
                 .padding(ui::Edges(ui::Edge::top), 8),
             buttons,
             corveText(ui::Text(std::string(words::kStaysOnThisComputer)), sans(CorveWeight::regular, 13, 18))
                 .foregroundStyle(colors.textMuted())
                 .padding(ui::Edges(ui::Edge::top), 8)})
            .padding(40)
            .frame(kWidth, std::nullopt)
            .background(ui::View(CorveLight::snowfield()))
            .colorScheme(ui::ColorScheme::light);
    // "Turn on notifications" is the default action.
    return defaultAction(scene, turnOn);
}

} // namespace corve
