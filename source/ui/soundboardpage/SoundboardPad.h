#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One pad tile of the soundboard page. It keeps a copy of what it shows,
// taken from the hub's model by updateFromModel, and sends its own edits
// (name, colour) to the console through the hub.
class SoundboardPad : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void filesDraggedOverPad(SoundboardPad* pad, const juce::StringArray& files) = 0;
        virtual void fileDragExitedPad(SoundboardPad* pad, const juce::StringArray& files) = 0;
        virtual void filesDroppedOnPad(SoundboardPad* pad, const juce::StringArray& files) = 0;
        // The user clicked the pad to edit it.
        virtual void editRequested(SoundboardPad* pad) = 0;
    };

    static constexpr juce::uint32 kUnlitColour = 0xFF7F7F7F;
    static constexpr int kInset = 5;
    static constexpr float kCornerRadius = 5.0f;
    static constexpr float kTextShare = 0.16f;
    static constexpr int kMaxTextLines = 4;

    explicit SoundboardPad(int padNumber);

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    // Copies the pad from the hub's model, or shows the disconnected defaults.
    void updateFromModel(bool connected);
    using juce::Component::setName;
    // Cut to 12 characters; sent to the console when sendToConsole is true.
    void setName(const juce::String& name, bool sendToConsole);
    void setColour(juce::uint32 colour, bool sendToConsole);
    void setPreviewName(const juce::String& name);

    int getPadNumber() const { return padNumber; }
    int getModelIndex() const;
    juce::uint32 getColour() const { return colour; }
    const juce::String& getPadName() const { return name; }
    const juce::String& getPreviewName() const { return previewName; }
    int getJingleSize() const { return jingleSize; }
    bool isBleep() const { return bleep; }
    bool isTrashTalk() const { return trashTalk; }
    bool isLit() const;

    // The colour the tile fills with and the colour of its text.
    juce::Colour getFillColour() const;
    juce::Colour getTextColour() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // Whether the page takes a drag at all: not while the console is busy on
    // bank 0, nor while a dialog or the pad editor is showing.
    static bool dragsAreWelcome();

private:
    const int padNumber;
    juce::uint32 colour;
    juce::String name, previewName;
    int jingleSize = 0;
    bool bleep = false, trashTalk = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundboardPad)
};
