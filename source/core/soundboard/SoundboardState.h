#pragma once

#include "soundboard/PadState.h"

#include <atomic>

// The application's mirror of the console's soundboard: 8 banks of 8 pads and
// the bank names. Pad index = bank * 8 + position.
//
// The hub changes it only after the console has accepted a change, from its
// worker thread; pages read it on the message thread. Every read and write
// copies one pad or one name under the model lock, which the hub shares with
// the effects records; nothing hands out references into the arrays.
class SoundboardState
{
public:
    static constexpr int numBanks = 8;
    static constexpr int padsPerBank = 8;
    static constexpr int numPads = numBanks * padsPerBank;
    static constexpr int maxBankNameLength = 16;

    explicit SoundboardState(juce::CriticalSection& modelLock);

    // Any pad index is reduced to its low six bits, so it always names a pad.
    static int maskPadIndex(int padIndex) { return padIndex & (numPads - 1); }

    PadState getPad(int padIndex) const;
    // Empty for a bank index outside 0..7.
    juce::String getBankName(int bankIndex) const;

    // Field writers, as the hub stores what the console reported or accepted.
    // Each returns true when the stored value changed, so the hub can tell when
    // a read-back differs from what it showed.
    bool setPadColour(int padIndex, juce::uint32 argb); // stored opaque
    bool setPadPlayMode(int padIndex, int playMode);
    bool setPadName(int padIndex, const juce::String& name);
    bool setPadLooped(int padIndex, bool looped);
    bool setPadSize(int padIndex, juce::uint32 size);
    // Checksum and size read together: the size and the key derived from both.
    bool setPadSound(int padIndex, juce::uint32 checksum, juce::uint32 size);
    // A bank index of 8 or more is ignored (returns false).
    bool setBankName(int bankIndex, const juce::String& name);

    // Every pad back to the defaults and every bank name empty, in one step
    // under the lock, so no reader sees a half-cleared soundboard.
    void resetToDefaults();

    // The bank the soundboard page shows and the pad editor edits.
    int getCurrentBank() const { return currentBank.load(); }
    // A bank outside 0..7 is ignored.
    void setCurrentBank(int bank);
    // Model index of a pad widget's pad (0..7) in the current bank.
    int padIndexInCurrentBank(int padPosition) const;

    // The console's bank indicator; the page offers min(indicator + 1, 8) banks.
    int getBankIndicator() const { return bankIndicator.load(); }
    // Returns true when the value changed.
    bool setBankIndicator(juce::uint8 value);
    int getAvailableBankCount() const;

private:
    template <typename Change>
    bool changePad(int padIndex, Change&& change);

    juce::CriticalSection& lock; // the hub's model lock: guards pads and bankNames
    std::array<PadState, (size_t) numPads> pads;
    std::array<juce::String, (size_t) numBanks> bankNames;

    // Single bytes read by the pages and written by the page or the hub's worker
    // without the lock; atomic so the two threads never race.
    std::atomic<juce::uint8> currentBank { 0 };
    std::atomic<juce::uint8> bankIndicator { 0 };

    JUCE_DECLARE_NON_COPYABLE(SoundboardState)
};
