/*
 * Shows one bank of pads in a grid of four rows by two columns, with the bank name, bank dots,
 * arrows and a free-memory line. It listens to the hub: soundboardChanged copies the model into
 * every pad, the bank controls and any open pad editor, and memoryChanged updates the memory line.
 * The arrows switch the model's current bank and redraw at once before forcing a poll. A drop on a
 * pad or on the page becomes a sound transfer or a show load, run once pending jobs finish and
 * while polling is paused.
 */
#include "soundboardpage/SoundboardPage.h"

#include "appearance/Palette.h"
#include "menu/ApplicationActions.h"
#include "podcastercomms/PollingPause.h"
#include "soundboard/SoundboardViewRules.h"
#include "soundboardpage/SoundboardIcons.h"
#include "soundboardpage/SoundboardPadEditor.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr float kRowsPerHeight = 4.3f;
constexpr int kBankLabelWidth = 200;
constexpr int kBankLabelHeight = 25;
constexpr int kDotsBelowLabel = 8;
// This is passed as slotLimit with every drop on a pad.
constexpr int kSlotLimit = 8;
} // namespace

SoundboardPage::SoundboardPage()
{
    setName("Soundboard");
    setComponentID("SoundboardPage");

    for (int i = 0; i < kNumPads; ++i)
    {
        // The pad numbers 0 to kNumPads-1 are tile positions, and the pads array is indexed by
        // them.
        pads[size_t(i)] = std::make_unique<SoundboardPad>(i);
        pads[size_t(i)]->addListener(this);
        addAndMakeVisible(*pads[size_t(i)]);
    }
    addAndMakeVisible(bankDots);

    bankNameLabel.setFont(getFont(kLabelFontHeight, 0));
    bankNameLabel.setJustificationType(juce::Justification::centred);
    // Editing starts on a single click, losing focus keeps the change, and labelTextChanged sends
    // it.
    bankNameLabel.setEditable(true, false, false);
    bankNameLabel.addListener(this);
    addAndMakeVisible(bankNameLabel);

    memoryLabel.setFont(getFont(kLabelFontHeight, 0));
    memoryLabel.setJustificationType(juce::Justification::centred);
    memoryLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(memoryLabel);

    for (auto* button : { &nextButton, &prevButton })
    {
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    refreshColours();

    // The hub comes to life with the page that shows its soundboard.
    auto* hub = PodcastComms::getInstance();
    hub->addListener(this);
    // The page fills itself from the hub at once, rather than waiting for the first change
    // notification.
    soundboardChanged(hub->isConnected());
    memoryChanged(hub->isConnected());
}

SoundboardPage::~SoundboardPage()
{
    // getInstanceWithoutCreating means destruction never creates the hub just to unregister from
    // it.
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
        hub->removeListener(this);
    for (auto& pad : pads)
        pad->removeListener(this);
}

//==============================================================================
void SoundboardPage::refreshColours()
{
    const auto colour = SoundboardIcons::arrowColour();
    const auto next = SoundboardIcons::create("bank_next_svg", colour);
    const auto prev = SoundboardIcons::create("bank_prev_svg", colour);
    nextButton.setImages(next.get());
    prevButton.setImages(prev.get());

    // The cast gives the initializer list the single element type juce::Label*.
    for (auto* label : { static_cast<juce::Label*>(&bankNameLabel), &memoryLabel })
        label->setColour(juce::Label::textColourId, Palette::colour(2));
    // The outline is transparent both idle and while editing, so only the editing background marks
    // an edit.
    bankNameLabel.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    bankNameLabel.setColour(juce::Label::textWhenEditingColourId, Palette::colour(2));
    bankNameLabel.setColour(juce::Label::backgroundWhenEditingColourId, Palette::colour(4));
    bankNameLabel.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
}

void SoundboardPage::lookAndFeelChanged()
{
    refreshColours();
    repaint();
}

//==============================================================================
void SoundboardPage::soundboardChanged(bool connected)
{
    // setBank keeps using connectedNow when it redraws without a new connection report from the
    // hub.
    connectedNow = connected;
    for (auto& pad : pads)
        pad->updateFromModel(connected);

    updateBankControls(connected);

    // Any open pad editor is refreshed too, so it follows console changes while it is shown.
    if (auto* editor = findOpenPadEditor())
        editor->refreshFromModel();
}

void SoundboardPage::updateBankControls(bool connected)
{
    auto* hub = PodcastComms::getInstance();
    const int bank = hub->soundboard.getCurrentBank();
    // setNumPages clamps the count to between 0 and 8 dots.
    bankDots.setNumPages(hub->soundboard.getAvailableBankCount());
    bankDots.setCurrentPage(bank);
    bankDots.repaint();

    // An arrow is enabled only while connected and when the view rules give a neighbouring bank,
    // that is, a non-negative result.
    nextButton.setEnabled(connected && SoundboardView::nextBank(bank, bankDots.getNumPages()) >= 0);
    prevButton.setEnabled(connected && SoundboardView::previousBank(bank) >= 0);
    bankNameLabel.setEnabled(connected);

    const auto consoleName = hub->soundboard.getBankName(bank);
    const auto shown = SoundboardView::bankNameToShow(consoleName, bank);
    // When the rules pick a name other than the one the console holds, that name is written to the
    // console while connected, so the two agree.
    if (connected && shown != consoleName)
        hub->setBankName(bank, shown);
    // The text is left alone while the user is editing, because setting it would end the edit.
    if (! bankNameLabel.isBeingEdited())
        bankNameLabel.setText(SoundboardView::bankNameForDisplay(shown, bank), juce::dontSendNotification);
}

void SoundboardPage::memoryChanged(bool connected)
{
    const auto freeBytes = PodcastComms::getInstance()->freeMemory.load();
    memoryLabel.setText(SoundboardView::memoryLineText(connected, freeBytes), juce::dontSendNotification);
}

void SoundboardPage::soundFileTransferred(juce::File, int)
{
}

SoundboardPadEditor* SoundboardPage::findOpenPadEditor()
{
    // The pad editor runs inside a modal CallOutBox. The search returns the first child named
    // "SoundPadEditor", the name the editor gives itself, or null.
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(modal->getModalComponent(i)))
            for (auto* child : box->getChildren())
                if (child->getName() == "SoundPadEditor")
                    return dynamic_cast<SoundboardPadEditor*>(child);
    return nullptr;
}

//==============================================================================
void SoundboardPage::setBank(int bank)
{
    // Out-of-range banks are ignored, such as -1 from the previous arrow on bank 0.
    if (bank < 0 || bank >= bankDots.getNumPages())
        return;
    auto* hub = PodcastComms::getInstance();
    hub->soundboard.setCurrentBank(bank);
    bankDots.setCurrentPage(bank);
    bankDots.repaint();
    // The mirror holds every bank: show it at once, and let the forced poll
    // bring anything the console changed since.
    soundboardChanged(connectedNow);
    hub->pollStatus(true);
}

void SoundboardPage::buttonClicked(juce::Button* button)
{
    if (button == &nextButton)
        setBank(bankDots.getCurrentPage() + 1);
    else if (button == &prevButton)
        setBank(bankDots.getCurrentPage() - 1);
}

void SoundboardPage::labelTextChanged(juce::Label* label)
{
    if (label != &bankNameLabel)
        return;
    auto* hub = PodcastComms::getInstance();
    // The typed text becomes the current bank's name on the console; the next soundboardChanged
    // shows what the view rules make of it.
    hub->setBankName(hub->soundboard.getCurrentBank(), bankNameLabel.getText());
}

//==============================================================================
void SoundboardPage::filesDraggedOverPad(SoundboardPad* pad, const juce::StringArray& files)
{
    // Previews run forward from the hovered pad: three files over pad 5 label pads 5, 6 and 7. The
    // index is pad number plus k, so previewNames must return no more names than there are pads
    // from there on.
    const auto names = SoundboardView::previewNames(files, pad->getPadNumber());
    for (int k = 0; k < names.size(); ++k)
        pads[size_t(pad->getPadNumber() + k)]->setPreviewName(names[k]);
}

void SoundboardPage::fileDragExitedPad(SoundboardPad*, const juce::StringArray&)
{
    // Any exit clears every pad's preview, not only the ones this pad set.
    for (auto& p : pads)
        p->setPreviewName({});
}

void SoundboardPage::editRequested(SoundboardPad* pad)
{
    auto editor = std::make_unique<SoundboardPadEditor>(*pad);
    // The box takes ownership of the editor and points at the pad. While the box is modal,
    // dragsAreWelcome turns drags away.
    juce::CallOutBox::launchAsynchronously(std::move(editor), pad->getScreenBounds(), nullptr);
}

void SoundboardPage::filesDroppedOnPad(SoundboardPad* pad, const juce::StringArray& files)
{
    // A drop ends the drag without an exit, so the names to come go here.
    for (auto& p : pads)
        p->setPreviewName({});

    // A single show file dropped on a pad loads the show instead of transferring sounds.
    if (files.size() == 1 && SoundboardView::isShowFile(files[0]))
    {
        loadShowFile(juce::File(files[0]));
        return;
    }
    // The index is in the current bank's terms, taken before polling pauses.
    const int firstPad = pad->getModelIndex();
    // The lambda runs before runWithPollingPaused returns, so its reference capture reaches live
    // locals.
    runWithPollingPaused([&] { ApplicationActions::get().transferSoundFiles(files, firstPad, kSlotLimit); });
}

bool SoundboardPage::isInterestedInFileDrag(const juce::StringArray& files)
{
    return SoundboardPad::dragsAreWelcome() && SoundboardView::pageAcceptsDrag(files);
}

void SoundboardPage::filesDropped(const juce::StringArray& files, int, int)
{
    // The page itself only ever loads files[0] as a show, and only when pageAcceptsDrag allows the
    // drop.
    if (SoundboardView::pageAcceptsDrag(files))
        loadShowFile(juce::File(files[0]));
}

void SoundboardPage::loadShowFile(const juce::File& file)
{
    runWithPollingPaused([&] { ApplicationActions::get().loadShow(file); });
}

void SoundboardPage::runWithPollingPaused(const std::function<void()>& work)
{
    auto* hub = PodcastComms::getInstance();
    // The pause lives for the rest of this scope. Pending jobs are waited for first, so the work
    // does not run alongside them.
    PollingPause pause;
    hub->waitForPendingJobs();
    work();
}

//==============================================================================
void SoundboardPage::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(Palette::isDarkMode() ? 0xFF262626 : 0xFFEBEBEB));
}

void SoundboardPage::resized()
{
    const int w = getWidth(), h = getHeight();
    // For example, a page of 1000 by 600 gives m=20, a=600-40-12=548, b=(1000-80)/2=460,
    // s=min(int(548/4.3)=127, 460)=127 and f=127-40=87, so the pads are 87 pixels square on a
    // 127-pixel pitch.
    const int m = w / 50;
    const int a = juce::jmax(h - 2 * m - 12, 0);
    const int b = juce::jmax(w - 4 * m, 0) / 2;
    const int s = juce::jmin(int(float(a) / kRowsPerHeight), b);
    const int f = juce::jmax(s - 2 * m, 0);

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
        {
            // With m=20 and s=127, row 0 starts at 20+0+20-6=34 and row 1 at 161.
            const int y = m + int(float(row * s + m - 6));
            // Column 0 ends exactly 2m before column 1, around the page centre: in the example, x
            // is 393 and 520, so 393+87=480 leaves a 40-pixel gap centred on 500.
            const int x = column == 0 ? m + (b + 2 * m - s) : m + b + 2 * m;
            pads[size_t(2 * row + column)]->setBounds(x, y, f, f);
        }

    // The bank label's top is 4s-6 below the page top: 502 in the example, so its bottom is at
    // 527, and the dots and arrows hang from that bottom.
    bankNameLabel.setBounds(w / 2 - kBankLabelWidth / 2, 4 * s - 6, kBankLabelWidth, kBankLabelHeight);
    const int labelBottom = bankNameLabel.getBottom();
    bankDots.setCentrePosition(w / 2, labelBottom + kDotsBelowLabel);
    prevButton.setBounds(0, 0, kArrowButtonSize, kArrowButtonSize);
    prevButton.setCentrePosition(kArrowButtonInset, labelBottom);
    nextButton.setBounds(0, 0, kArrowButtonSize, kArrowButtonSize);
    nextButton.setCentrePosition(w - kArrowButtonInset, labelBottom);
    // The memory line is h/30 high and sits h/180 above the bottom edge: at height 600 it is 20
    // high and starts at 577.
    memoryLabel.setBounds(0, h - h / 30 - h / 180, w, juce::jmax(h / 30, 0));
}
