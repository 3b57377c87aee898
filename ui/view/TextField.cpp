#include "ui/view/TextField.hpp"

#include "ui/input/Clipboard.hpp"
#include "ui/input/TextEditing.hpp"
#include "ui/text/TextLayout.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <memory>

namespace ui {
namespace {

std::vector<TextAttributes> attributesOf(const std::string& text, const Environment& env) {
    TextAttributes run;
    run.text = text;
    run.face = env.font.resolve();
    run.size = env.font.size * env.textScale;
    run.tracking = env.tracking;
    return {run};
}

// The drawing of the field; inside the focusable place, so it sees isFocused.
struct FieldFace {
    std::shared_ptr<TextEditor> editor;
    std::string prompt;
    std::optional<Style> promptColor;
    int revision = 0; // changes whenever the editor does, so the face is drawn anew

    View promptText() const {
        if (promptColor) return Text(prompt).foregroundStyle(*promptColor);
        return Text(prompt).opacity(0.5);
    }

    View body(Context& ctx) const {
        const Environment& env = ctx.environment();
        if (editor->showsPrompt() && !env.isFocused)
            return promptText().lineLimit(1).frame(FrameLimits{0, {}, infinity, {}, {}, {}, Alignment::leading()});
        const std::string shown = editor->showsPrompt() ? std::string() : editor->displayText();
        View text = editor->showsPrompt() ? promptText() : Text(shown);
        text = text.lineLimit(1).frame(FrameLimits{0, {}, infinity, {}, {}, {}, Alignment::leading()});
        if (!env.isFocused) return text;
        // Caret after the composing text, or at the caret; the selection behind the text. Both
        // where the line shows them: right to left, a caret stands before the
        // character on its right, and a selection over a change of direction is several stretches.
        const auto [from, to] = editor->selection();
        std::string line = editor->text();
        size_t caret = editor->caret();
        if (!editor->composing().empty()) {
            line = editor->displayText();
            caret = from + editor->composing().size();
        }
        const std::vector<TextAttributes> runs = attributesOf(line, env);
        const double caretX = caretOffset(runs, caret);
        const double lineHeight = env.font.size * env.textScale * 1.25;
        // Caret and selection in the field's tint, else the desktop's accent.
        const Color accent = env.tint ? env.tint->color(env.colorScheme) : DesktopSettings::current().focusColor;
        std::vector<View> layers;
        if (editor->hasSelection() && editor->composing().empty())
            for (const auto& [x0, x1] : selectionStretches(runs, from, to))
                layers.push_back(
                    Rectangle().fill(accent.withAlpha(accent.alpha * 0.3)).frame(x1 - x0, lineHeight).offset(x0, 0));
        layers.push_back(text);
        layers.push_back(Rectangle().fill(accent).frame(1, lineHeight).offset(caretX, 0));
        return ZStack(Alignment::leading(), std::move(layers));
    }
};

struct FieldView {
    Binding<std::string> text;
    std::string prompt;
    std::function<void()> onSubmit;
    std::optional<Style> promptColor;

    View body(Context& ctx) const {
        auto editorState = ctx.state<std::shared_ptr<TextEditor>>(std::make_shared<TextEditor>(text.get()));
        auto revision = ctx.state<int>(0);
        auto editor = *editorState;
        // A new value from the owner replaces what is shown (not while composing).
        if (editor->text() != text.get() && editor->composing().empty()) editor->setText(text.get());

        auto binding = text;
        auto bump = [revision] { revision.set(revision.get() + 1); };
        auto publish = [editor, binding, bump](bool changed) {
            if (changed && binding.get() != editor->text()) binding.set(editor->text());
            bump();
        };
        auto submit = onSubmit;
        // Read as one text field: the prompt names it, the text is its value.
        AccessibilityInfo info;
        info.label = prompt;
        info.value = editor->text();
        info.addTraits = AccessibilityTraits::textField;
        info.children = AccessibilityChildren::ignore;
        // The input modifiers come last, so that they and any put on the field make one place.
        View face = View(FieldFace{editor, prompt, promptColor, *revision})
                        .frame(FrameLimits{{}, {}, infinity, {}, {}, {}, Alignment::leading()})
                        .accessibility(std::move(info));
        View keyed = face.onKeyPress([editor, publish, submit](const KeyEvent& k) {
            const auto out = editor->handle(k);
            if (out.copy) Clipboard::shared().write(*out.copy);
            bool changed = out.changed;
            if (out.wantsPaste && Clipboard::shared().read)
                changed = editor->paste(Clipboard::shared().read()) || changed;
            if (out.result == KeyResult::handled) publish(changed);
            if (out.submitted && submit) submit();
            return out.result;
        });
        keyed = keyed.onComposingText(
            [editor, publish](const std::string& s) {
                editor->setComposing(s);
                publish(false);
            },
            [editor, publish](const std::string& s) { publish(editor->commitComposition(s)); });
        return keyed.focusable([bump](bool) { bump(); }, true);
    }
};

} // namespace

View TextField(Binding<std::string> text, std::string prompt, std::function<void()> onSubmit,
               std::optional<Style> promptColor) {
    return View(FieldView{std::move(text), std::move(prompt), std::move(onSubmit), std::move(promptColor)});
}

} // namespace ui
