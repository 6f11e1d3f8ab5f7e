/*
 * Builds a JSON description of every showing component in every desktop window and writes it to a
 * file on a timer. describe walks each window's tree depth-first, so a parent comes before its
 * children in the flat list. Each entry records the window index, depth, type, bounds, accumulated
 * alpha and any text or value state. timerCallback serialises the tree and writes only when the
 * text has changed since the last successful write. It writes to a ".part" sibling and then moves
 * that over the target, so a reader never finds half a file.
 */
#include "DemoUiDump.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace
{
juce::String typeName(const juce::Component& component)
{
    const char* mangled = typeid(component).name();
    int status = 0;
    // If demangling fails (status not 0), the raw mangled name is used instead; free is still
    // called, and it accepts the null that a failure returns.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    juce::String result(status == 0 && plain != nullptr ? plain : mangled);
    std::free(plain);
    return result;
}

// alpha: the product of the ancestors' alphas, so a page faded out reads 0.
void describe(juce::Component& component, int window, int depth, float alpha, juce::Array<juce::var>& out)
{
    // A hidden component is skipped together with its whole subtree, because its children are not
    // visited either.
    if (! component.isShowing())
        return;
    // The alphas multiply down the tree: a child at 0.5 inside a parent at 0.5 reports 0.25.
    alpha *= component.getAlpha();
    auto* entry = new juce::DynamicObject();
    const auto bounds = component.getScreenBounds();
    entry->setProperty("window", window);
    entry->setProperty("depth", depth);
    entry->setProperty("type", typeName(component));
    entry->setProperty("id", component.getComponentID());
    entry->setProperty("name", component.getName());
    entry->setProperty("x", bounds.getX());
    entry->setProperty("y", bounds.getY());
    entry->setProperty("w", bounds.getWidth());
    entry->setProperty("h", bounds.getHeight());
    entry->setProperty("enabled", component.isEnabled());
    entry->setProperty("alpha", alpha);
    if (auto* handler = component.getAccessibilityHandler())
        entry->setProperty("title", handler->getTitle());
    // Only the first matching cast adds fields, so each entry gets at most one of the button,
    // label, editor or slider groups.
    if (auto* button = dynamic_cast<juce::Button*>(&component))
    {
        entry->setProperty("text", button->getButtonText());
        entry->setProperty("toggle", button->getToggleState());
    }
    else if (auto* label = dynamic_cast<juce::Label*>(&component))
        entry->setProperty("text", label->getText());
    else if (auto* editor = dynamic_cast<juce::TextEditor*>(&component))
        entry->setProperty("text", editor->getText());
    else if (auto* slider = dynamic_cast<juce::Slider*>(&component))
    {
        entry->setProperty("value", slider->getValue());
        entry->setProperty("min", slider->getMinimum());
        entry->setProperty("max", slider->getMaximum());
    }
    // The var takes over the DynamicObject through reference counting, so no explicit delete is
    // needed.
    out.add(juce::var(entry));
    for (auto* child : component.getChildren())
        describe(*child, window, depth + 1, alpha, out);
}
} // namespace

DemoUiDump::DemoUiDump(juce::File file, int intervalMs) : target(std::move(file))
{
    // The timer starts at once, so the first file appears after the first interval.
    startTimer(intervalMs);
}

DemoUiDump::~DemoUiDump()
{
    // The timer is stopped before the members are destroyed, so no callback can run on a
    // half-destroyed object.
    stopTimer();
}

juce::String DemoUiDump::describeDesktop()
{
    juce::Array<juce::var> components;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent(i))
            describe(*window, i, 0, 1.0f, components);
    auto* root = new juce::DynamicObject();
    // A count above zero tells a script that a modal dialog or menu is blocking input.
    root->setProperty("modal", juce::ModalComponentManager::getInstance()->getNumModalComponents());
    root->setProperty("components", components);
    return juce::JSON::toString(juce::var(root), true);
}

void DemoUiDump::timerCallback()
{
    const auto text = describeDesktop();
    // Skipping unchanged text saves rewriting the file on every tick while the UI is idle.
    if (text == lastWritten)
        return;
    // Written beside the target and moved over it, so readers see whole files only.
    const auto temporary = target.getSiblingFile(target.getFileName() + ".part");
    // lastWritten changes only when both steps succeed, so a failed write is tried again on the
    // next tick.
    if (temporary.replaceWithText(text) && temporary.moveFileTo(target))
        lastWritten = text;
}
