/*
 * Pad and bank-name accessors take the shared model lock and copy one value in or out, while the
 * current bank and bank indicator are atomics read and written without it. Every pad setter goes
 * through changePad, which snapshots the pad, applies one field change and compares, so a setter
 * reports true only for a real change. Pad indices are masked into range rather than rejected,
 * whereas bank indices outside 0..7 are refused.
 */
#include "soundboard/SoundboardState.h"

#include <algorithm>

SoundboardState::SoundboardState(juce::CriticalSection& modelLock)
    : lock(modelLock)
{
}

PadState SoundboardState::getPad(int padIndex) const
{
    const juce::ScopedLock sl(lock);
    // Masking makes any index land on a stored pad, for example 65 & 63 = 1 and -1 & 63 = 63.
    return pads[(size_t) maskPadIndex(padIndex)];
}

juce::String SoundboardState::getBankName(int bankIndex) const
{
    // The range check comes before the lock, so an invalid bank index returns empty without
    // locking.
    if (! juce::isPositiveAndBelow(bankIndex, numBanks))
        return {};

    const juce::ScopedLock sl(lock);
    return bankNames[(size_t) bankIndex];
}

template <typename Change>
bool SoundboardState::changePad(int padIndex, Change&& change)
{
    const juce::ScopedLock sl(lock);
    auto& pad = pads[(size_t) maskPadIndex(padIndex)];
    // The whole pad is copied before the change, so the result compares every field and needs
    // PadState's != operator.
    const auto before = pad;
    change(pad);
    return pad != before;
}

bool SoundboardState::setPadColour(int padIndex, juce::uint32 argb)
{
    // Alpha is forced to full, so 0x00336699 is stored as 0xFF336699, and re-sending the same RGB
    // with another alpha reports no change.
    return changePad(padIndex, [argb](PadState& pad) { pad.colour = argb | 0xFF000000u; });
}

bool SoundboardState::setPadPlayMode(int padIndex, int playMode)
{
    return changePad(padIndex, [playMode](PadState& pad) { pad.playMode = playMode; });
}

bool SoundboardState::setPadName(int padIndex, const juce::String& name)
{
    return changePad(padIndex, [&name](PadState& pad) { pad.name = name; });
}

bool SoundboardState::setPadLooped(int padIndex, bool looped)
{
    return changePad(padIndex, [looped](PadState& pad) { pad.looped = looped; });
}

bool SoundboardState::setPadSize(int padIndex, juce::uint32 size)
{
    return changePad(padIndex, [size](PadState& pad) { pad.jingleSize = (int) size; });
}

bool SoundboardState::setPadSound(int padIndex, juce::uint32 checksum, juce::uint32 size)
{
    // The key is derived before the lock is taken, keeping the locked section to the two
    // assignments.
    const auto key = makeSoundKey(checksum, size);
    return changePad(padIndex, [&key, size](PadState& pad)
    {
        pad.jingleSize = (int) size;
        pad.soundKey = key;
    });
}

bool SoundboardState::setBankName(int bankIndex, const juce::String& name)
{
    if (! juce::isPositiveAndBelow(bankIndex, numBanks))
        return false;

    const juce::ScopedLock sl(lock);
    auto& stored = bankNames[(size_t) bankIndex];
    // Storing an equal name is skipped, so a repeated read-back returns false.
    if (stored == name)
        return false;

    stored = name;
    return true;
}

void SoundboardState::resetToDefaults()
{
    const juce::ScopedLock sl(lock);
    pads.fill(PadState {});
    bankNames.fill({});
}

void SoundboardState::setCurrentBank(int bank)
{
    if (! juce::isPositiveAndBelow(bank, numBanks))
    {
        jassertfalse;
        return;
    }

    // The range check above makes the narrowing to one byte lossless.
    currentBank.store((juce::uint8) bank);
}

int SoundboardState::padIndexInCurrentBank(int padPosition) const
{
    // Bank 2, position 5 gives 21; an out-of-range result wraps, so bank 7, position 9 gives 65,
    // which masks to pad 1.
    return maskPadIndex(getCurrentBank() * padsPerBank + padPosition);
}

bool SoundboardState::setBankIndicator(juce::uint8 value)
{
    // exchange returns the previous value, so the store and the change test are one atomic step.
    return bankIndicator.exchange(value) != value;
}

int SoundboardState::getAvailableBankCount() const
{
    // Widened before adding, so an indicator of 255 still means eight banks.
    return std::min(getBankIndicator() + 1, numBanks);
}
