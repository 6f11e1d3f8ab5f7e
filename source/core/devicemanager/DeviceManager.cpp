/*
 * A singleton that owns the console protocol and the HID device thread, switching that thread
 * between monitoring and firmware-update modes. It turns the thread's reports into listener calls
 * on the message thread through an async update. Protocol clients are kept in a mutex-guarded list
 * and are told before the protocol goes. A version that was flashed but still lacks its fonts is
 * stored in the user settings as four dotted numbers, so it can be compared later with a connected
 * console's firmware.
 */
#include "devicemanager/DeviceManager.h"

#include "settings/Settings.h"
#include "versions/FirmwareVersion.h"

#include <algorithm>
#include <mutex>
#include <vector>

JUCE_IMPLEMENT_SINGLETON(DeviceManager)

DeviceManager::DeviceManager() : protocol(std::make_unique<ConsoleProtocol>()) {}

namespace
{
std::mutex protocolClientsMutex;
std::vector<ProtocolClient*> protocolClients; // guarded by protocolClientsMutex
} // namespace

void DeviceManager::addProtocolClient(ProtocolClient* client)
{
    std::lock_guard<std::mutex> lock(protocolClientsMutex);
    // Duplicates are ignored, so a single remove call takes a client out.
    if (std::find(protocolClients.begin(), protocolClients.end(), client) == protocolClients.end())
        protocolClients.push_back(client);
}

void DeviceManager::removeProtocolClient(ProtocolClient* client)
{
    std::lock_guard<std::mutex> lock(protocolClientsMutex);
    protocolClients.erase(std::remove(protocolClients.begin(), protocolClients.end(), client), protocolClients.end());
}

DeviceManager::~DeviceManager()
{
    // The list is copied under the lock and the clients are called outside it. A client can then
    // remove itself from inside protocolClosing without deadlocking on the non-recursive mutex.
    std::vector<ProtocolClient*> clients;
    {
        std::lock_guard<std::mutex> lock(protocolClientsMutex);
        clients = protocolClients;
    }
    for (auto* client : clients)
        client->protocolClosing();

    cancelPendingUpdate();
    stopDeviceThread();
    clearSingletonInstance();
    listeners.clear();
    listenerCount = 0;
    if (deviceThread != nullptr)
    {
        // Still running past its stop timeout: it uses the protocol, so wait for it.
        deviceThread->stopThread(-1);
        deviceThread.reset();
    }
    protocol.reset();
}

void DeviceManager::addListener(DeviceManagerListener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
    // listenerCount mirrors the array so that hasListeners can read it with an atomic load.
    listenerCount = listeners.size();
}

void DeviceManager::removeListener(DeviceManagerListener* listener)
{
    listeners.removeFirstMatchingValue(listener);
    listenerCount = listeners.size();
}

bool DeviceManager::hasListeners() const { return listenerCount.load() > 0; }

void DeviceManager::stopDeviceThread()
{
    if (deviceThread == nullptr)
        return;

    jassert(juce::Thread::getCurrentThread() != deviceThread.get());
    // Never stopThread with a timeout: past it, JUCE kills the thread.
    deviceThread->signalThreadShouldExit();
    // On success the thread is released. Otherwise deviceThread stays set, so startThread or the
    // destructor can later wait for it without a limit.
    if (deviceThread->waitForThreadToExit(kStopTimeoutMs))
    {
        deviceThread.reset();
        return;
    }
    // Left running: it finishes its probe and sees the exit request on its own.
}

void DeviceManager::startThread(int newMode, bool fontsOnly)
{
    if (deviceThread != nullptr)
    {
        // A thread that outlived its stop timeout still holds the protocol: let it end first.
        deviceThread->stopThread(-1);
        deviceThread.reset();
    }
    mode = newMode;
    deviceThread = std::make_unique<HidDeviceThread>(*this, *protocol, updateProgress, newMode, updateLimits,
                                                    &updatePhase, fontsOnly, presenceTiming);
    deviceThread->startThread();
}

bool DeviceManager::startMonitoring()
{
    stopDeviceThread();
    startThread(HidDeviceThread::monitoring);
    return true;
}

void DeviceManager::startFirmwareUpdate(bool fontsOnly)
{
    // A connection change still waiting to be told would otherwise be read as
    // the end of the update that is starting.
    cancelPendingUpdate();
    mode = HidDeviceThread::firmwareUpdate;
    updateFinished = 0;
    // A fonts-only update counts as already flashed from the start.
    updateFlashed = fontsOnly ? 1 : 0;
    stopDeviceThread();
    startThread(HidDeviceThread::firmwareUpdate, fontsOnly);
}

void DeviceManager::firmwareFlashed()
{
    updateFlashed = 1;
    // Written at once: the fonts may never come (unplug, crash, quit).
    setUnfinishedUpdate(carriedImageVersion(*protocol));
}

void DeviceManager::firmwareUpdateFinished(bool success)
{
    // Only success clears the stored version. A failed update keeps it, so consoleAwaitsFonts can
    // still report the console as waiting.
    if (success)
        setUnfinishedUpdate(VersionRecord::unknown());
    updateSucceeded = success ? 1 : 0;
    if (hasListeners())
        triggerAsyncUpdate();
}

void DeviceManager::deviceConnectionChanged(bool)
{
    if (hasListeners())
        triggerAsyncUpdate();
}

void DeviceManager::bootloaderPresenceChanged()
{
    if (! hasListeners())
        return;
    // The posted call looks up the singleton again, so it does nothing if the manager was
    // destroyed before the call ran.
    juce::MessageManager::callAsync([] {
        if (auto* manager = getInstanceWithoutCreating())
            for (int i = manager->listeners.size(); --i >= 0;)
                if (auto* l = manager->listeners[i])
                    l->bootloaderPresenceChanged();
    });
}

void DeviceManager::handleAsyncUpdate()
{
    if (mode == HidDeviceThread::monitoring)
    {
        const bool connected = protocol->isConnected();
        // Listeners are walked from the end, so one that removes itself during its call makes no
        // other listener get skipped.
        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i])
                l->deviceStatusChanged(statusText, connected);
        return;
    }

    // With no thread there is nothing to end. Otherwise the running thread is stopped, listeners
    // are told the console is disconnected, and monitoring restarts.
    if (deviceThread == nullptr)
        return;

    stopDeviceThread();
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->deviceStatusChanged(statusText, false);
    if (mode == HidDeviceThread::firmwareUpdate)
        updateFinished = 1;
    startMonitoring();
}

VersionRecord DeviceManager::getUnfinishedUpdate()
{
    juce::StringArray parts;
    parts.addTokens(Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::unfinishedFirmwareUpdate), ".", {});
    if (parts.size() != 4)
        return VersionRecord::unknown();
    // containsOnly holds for an empty part such as the middle of "1..4.0", hence the separate
    // isEmpty check.
    for (const auto& part : parts)
        if (! part.containsOnly("0123456789") || part.isEmpty() || part.getIntValue() > 255)
            return VersionRecord::unknown();
    return { juce::uint8(parts[0].getIntValue()), juce::uint8(parts[1].getIntValue()),
             juce::uint8(parts[2].getIntValue()), juce::uint8(parts[3].getIntValue()) };
}

void DeviceManager::setUnfinishedUpdate(const VersionRecord& release)
{
    auto* settings = Settings::getInstance()->getUserSettings();
    // An unknown version removes the key instead of being stored.
    if (release.isUnknown())
    {
        settings->removeValue(SettingsKeys::unfinishedFirmwareUpdate);
        settings->saveIfNeeded();
        return;
    }
    settings->setValue(SettingsKeys::unfinishedFirmwareUpdate,
                       juce::String(release.major) + "." + juce::String(release.minor) + "."
                           + juce::String(release.patch) + "." + juce::String(release.extra));
    settings->saveIfNeeded();
}

bool DeviceManager::consoleAwaitsFonts() const
{
    // Without a connected console nothing awaits fonts. Otherwise the result is true when the
    // stored version equals the firmware version the console reports.
    if (protocol == nullptr || ! protocol->isConnected())
        return false;
    const auto release = getUnfinishedUpdate();
    return ! release.isUnknown() && protocol->firmwareVersion.load() == release;
}
