/*
 * Turns a marked-up line of copy into separate word views and shows them one after another on
 * timers. Each evaluation of the body parses the copy, lays out every word, hidden or not, and
 * makes a Run with what a start needs. A start happens after the first draw and when the phase
 * changes, and first cancels the timeline before it. The revealed count and the current timeline
 * live in view state, so steps begun in one evaluation drive what later ones draw. The completion
 * callback comes only at the end of a timeline, not from the waiting or done phase.
 */
#include "Corve/onboarding/TypedLine.hpp"

#include "Corve/onboarding/WordFlow.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "platform/RunLoop.hpp"
#include "ui/motion/Transaction.hpp"
#include "ui/view/FirstDraw.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <memory>
#include <utility>

namespace corve {

namespace {

// Keeps the identities of done words apart from those of the other phases, which count up from 0.
// This holds for lines of up to 1 << 20 = 1048576 words.
constexpr int kDoneIdentity = 1 << 20;

struct Marker {
    std::string_view text;
    LineWord::Tone tone;
};
// Each word is tested against these in order. accessibilityLabel has the same two markers written
// out, so a marker added here has to be added there too.
constexpr Marker kMarkers[] = {{"**", LineWord::Tone::bold}, {"^^", LineWord::Tone::ember}};

// One run of the timeline. Its steps hold it and stop once it is cancelled (a new start, the view
// leaving the screen), so a line that is gone never reports.
struct Timeline {
    // The flag stops a step that runs in spite of the cancelled timer. `next` holds just the
    // latest timer, which is enough because each step schedules one at most.
    bool cancelled = false;
    platform::TimerHandle next;
    void cancel() {
        cancelled = true;
        next.cancel();
    }
};
using TimelineRef = std::shared_ptr<Timeline>;

// Timers carry a copy of this, so a running timeline keeps the word count and callback it was
// started with, even if the view is evaluated again with other copy.
struct Run {
    using Phase = TypedLine::Phase;
    ui::State<int> revealed;
    ui::State<TimelineRef> task;
    Phase phase;
    int count;
    bool reduceMotion;
    std::function<void()> onTyped;
    platform::RunLoop* loop;

    void start() const {
        // The old timeline goes first, whatever the new phase: left running, it would go on
        // changing the count and could report for a phase that is over.
        if (*task) (*task)->cancel();
        task.set(nullptr);
        switch (phase) {
        case Phase::waiting: ui::withoutAnimation([&] { revealed.set(0); }); return;
        case Phase::done: ui::withoutAnimation([&] { revealed.set(count); }); return;
        case Phase::typing: break;
        }
        ui::withoutAnimation([&] { revealed.set(0); });
        if (!loop) { // no run loop to type on: the words show, and nothing reports
            revealed.set(count);
            return;
        }
        auto timeline = std::make_shared<Timeline>();
        task.set(timeline);
        // Reduce motion is tested before the empty case, so a line without words reports after
        // 0.15 s here and after 0.24 s otherwise. It reports either way, so a caller that waits
        // for it can move on.
        if (reduceMotion) {
            ui::withAnimation(ui::Animation::easeInOut(TypingPace::kReduced), [&] { revealed.set(count); });
            finishAfter(timeline, TypingPace::kReduced);
        } else if (count == 0) {
            finishAfter(timeline, TypingPace::kTail);
        } else {
            Run self = *this;
            timeline->next = loop->postAfter(TypingPace::kLead, [self, timeline] { self.reveal(timeline, 0); });
        }
    }

    // Shows word i and schedules the next one. Three words appear at 0.06, 0.105 and 0.15 s, and
    // the report follows 0.24 s after the last, at 0.39 s.
    void reveal(const TimelineRef& timeline, int i) const {
        if (timeline->cancelled) return;
        ui::withAnimation(ui::Animation::spring(TypingPace::kWordResponse, TypingPace::kWordDamping),
                          [&] { revealed.set(i + 1); });
        if (i + 1 >= count) {
            finishAfter(timeline, TypingPace::kTail);
            return;
        }
        Run self = *this;
        timeline->next = loop->postAfter(TypingPace::kPerWord, [self, timeline, i] { self.reveal(timeline, i + 1); });
    }

    void finishAfter(const TimelineRef& timeline, double seconds) const {
        auto typed = onTyped;
        timeline->next = loop->postAfter(seconds, [timeline, typed] {
            if (timeline->cancelled) return;
            timeline->cancelled = true; // at most once per start
            if (typed) typed();
        });
    }
};

} // namespace

std::vector<LineWord> TypedLine::words(std::string_view copy) {
    std::vector<LineWord> out;
    // Kept outside the loop, so a tone left open carries on across a line feed.
    LineWord::Tone open = LineWord::Tone::plain;
    std::size_t segmentStart = 0;
    bool first = true;
    while (segmentStart <= copy.size()) {
        std::size_t segmentEnd = copy.find('\n', segmentStart);
        if (segmentEnd == std::string_view::npos) segmentEnd = copy.size();
        const std::string_view segment = copy.substr(segmentStart, segmentEnd - segmentStart);
        // The break belongs to the last word before the line feed. A leading line feed has no such
        // word and does nothing, and two in a row set the same flag twice, so no blank line
        // results.
        if (!first && !out.empty()) out.back().breakAfter = true;
        first = false;
        std::size_t at = 0;
        while (at < segment.size()) {
            std::size_t end = segment.find(' ', at);
            if (end == std::string_view::npos) end = segment.size();
            // Repeated spaces give no words. A word made only of a marker does give an empty one,
            // as this test comes before the marker is removed.
            if (end > at) {
                std::string text(segment.substr(at, end - at));
                LineWord::Tone tone = open;
                // A marker at the start opens a tone for this word and the ones after it; a marker
                // found after that closes it behind this word. In "a **b c** d", b and c are bold
                // and d is plain again, while "**b**" opens and closes within one word.
                for (const Marker& m : kMarkers) {
                    if (text.starts_with(m.text)) {
                        text.erase(0, m.text.size());
                        tone = m.tone;
                        open = m.tone;
                    }
                    if (const std::size_t found = text.find(m.text); found != std::string::npos) {
                        text.erase(found, m.text.size());
                        tone = m.tone;
                        open = LineWord::Tone::plain;
                    }
                }
                out.push_back({std::move(text), tone, false});
            }
            at = end + 1;
        }
        if (segmentEnd == copy.size()) break;
        segmentStart = segmentEnd + 1;
    }
    return out;
}

std::string TypedLine::accessibilityLabel(std::string_view copy) {
    std::string out;
    out.reserve(copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
        // A pair is dropped wherever it stands, matched or not, so "**60 days** on" reads "60 days
        // on".
        if (i + 1 < copy.size() && ((copy[i] == '*' && copy[i + 1] == '*') || (copy[i] == '^' && copy[i + 1] == '^'))) {
            ++i;
            continue;
        }
        out += copy[i] == '\n' ? ' ' : copy[i];
    }
    return out;
}

double TypedLine::spaceWidth(const LineStyle& style) {
    // The fonts have to be registered before the lookup by name. The space is measured in the
    // style's own weight, so gaps beside bold words are as wide as the others.
    CorveFonts::registerFonts();
    std::shared_ptr<const ui::FontFace> face =
        ui::FontRegistry::shared().face(postScriptName(CorveTypeface::sans, style.weight));
    if (!face) face = ui::Font::system(style.size).resolve();
    if (!face) return style.size / 4; // no face at all: a quarter em, as unshaped text measures
    return face->advance(face->glyphFor(U' ')) * style.size;
}

ui::Font TypedLine::font(const LineStyle& style, LineWord::Tone tone) {
    // Ember words are set in bold too; only plain ones take the style's weight.
    const CorveWeight weight = tone == LineWord::Tone::plain ? style.weight : CorveWeight::bold;
    return ui::Font::custom(postScriptName(CorveTypeface::sans, weight), style.size);
}

ui::Color TypedLine::color(const LineStyle& style, LineWord::Tone tone) {
    switch (tone) {
    case LineWord::Tone::plain: return style.color;
    case LineWord::Tone::bold: return style.boldColor.value_or(style.color);
    case LineWord::Tone::ember: return CorvePalette::ember.light.color();
    }
    return style.color;
}

ui::View TypedLine::body(ui::Context& ctx) const {
    const ui::State<int> revealed = ctx.state<int>(0);
    const ui::State<TimelineRef> task = ctx.state<TimelineRef>(nullptr);
    const bool reduceMotion = ctx.environment().reduceMotion;
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const std::vector<LineWord> list = words(copy);
    const int count = static_cast<int>(list.size());

    WordFlow flow;
    flow.space = spaceWidth(style);
    flow.lineHeight = style.lineHeight;
    flow.center = style.center;
    flow.balanced = true;
    std::vector<ui::View> views;
    views.reserve(list.size());
    // Hidden words are laid out as well, so typing never moves a word to another line. `breaks`
    // gets one entry per view and must stay in step with `views`.
    for (int i = 0; i < count; ++i) {
        const LineWord& word = list[static_cast<std::size_t>(i)];
        flow.breaks.push_back(word.breakAfter);
        // In `done` every word shows, also words a grown copy added after the line typed.
        const bool shown = phase == Phase::done || i < *revealed;
        views.push_back(ui::Text(word.text)
                            .font(font(style, word.tone))
                            .tracking(style.tracking * style.size)
                            .foregroundStyle(color(style, word.tone))
                            .lineLimit(1)
                            .fixedSize()
                            .opacity(shown ? 1 : 0)
                            .offset(0, shown || reduceMotion ? 0 : TypingPace::kWordOffset)
                            // Done words are views of their own, so they show at once, also words
                            // that were still springing in when the line was cut short.
                            .id(phase == Phase::done ? ui::Identity(kDoneIdentity + i) : ui::Identity(i)));
    }

    const Run run{revealed, task, phase, count, reduceMotion, onTyped, platform ? &platform->runLoop : nullptr};
    ui::AccessibilityInfo info;
    info.label = accessibilityLabel(copy);
    info.children = ui::AccessibilityChildren::ignore;
    info.addTraits = ui::AccessibilityTraits::staticText;
    // Under reduce motion the words fade in together, also when the phase changes: the animation
    // begun by that change, while the view is evaluated, would come after this update.
    const std::optional<ui::Animation> fade =
        reduceMotion ? std::optional<ui::Animation>(ui::Animation::easeInOut(TypingPace::kReduced)) : std::nullopt;
    // Only a new phase restarts the line here; an evaluation with the same phase leaves the
    // running timeline alone.
    const ui::View line = ui::CustomLayout(std::move(flow), std::move(views))
                              .animation(fade, *revealed)
                              .accessibility(info)
                              .onChange<Phase>(phase, [run](const Phase&, const Phase&) { run.start(); })
                              .onDisappear([task] {
                                  if (*task) (*task)->cancel();
                              });
    // Started as the first frame is drawn: started on appearing, a line typed under reduce motion
    // would already show every word in that frame.
    return ui::afterFirstDraw(line, [run] { run.start(); });
}

} // namespace corve
