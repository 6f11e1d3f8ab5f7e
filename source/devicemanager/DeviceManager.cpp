/*
 * Owns the ConsoleProtocol and at most one HidDeviceThread, running in monitoring or
 * firmware-update mode, and passes the thread's events to listeners through JUCE's async update.
 * deviceConnectionChanged and firmwareUpdateFinished trigger that update only while listeners
 * exist. handleAsyncUpdate then either reports the connection or ends an update run, reports a
 * disconnection and returns to monitoring. Protocol clients are told before the destructor stops
 * the thread and frees the protocol.
 */
#include "devicemanager/DeviceManager.h"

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
    // A client added twice is kept once.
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
    // Copied under the lock and called outside it, so a client that removes itself in
    // protocolClosing does not block on the mutex held here.
    std::vector<ProtocolClient*> clients;
    {
        std::lock_guard<std::mutex> lock(protocolClientsMutex);
        clients = protocolClients;
    }
    for (auto* client : clients)
        client->protocolClosing();

    // Dropped first, so no handleAsyncUpdate can run against a manager being torn down.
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
    // Freed last, once no thread can still use it.
    protocol.reset();
}

void DeviceManager::addListener(DeviceManagerListener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
    // listenerCount mirrors the array's size as an atomic, so hasListeners can be read without
    // touching the array.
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

    // A thread stopping itself would wait on its own exit.
    jassert(juce::Thread::getCurrentThread() != deviceThread.get());
    // Freed only when it stopped within the timeout; otherwise the pointer is kept so startThread
    // or the destructor can wait for it later.
    if (deviceThread->stopThread(kStopTimeoutMs))
    {
        deviceThread.reset();
        return;
    }
    // Left running: it finishes its probe and sees the exit request on its own.
}

void DeviceManager::startThread(int newMode)
{
    if (deviceThread != nullptr)
    {
        // A thread that outlived its stop timeout still holds the protocol: let it end first.
        deviceThread->stopThread(-1);
        deviceThread.reset();
    }
    mode = newMode;
    deviceThread = std::make_unique<HidDeviceThread>(*this, *protocol, updateProgress, newMode, updateLimits,
                                                    presenceTiming);
    deviceThread->startThread();
}

bool DeviceManager::startMonitoring()
{
    stopDeviceThread();
    startThread(HidDeviceThread::monitoring);
    return true;
}

void DeviceManager::startFirmwareUpdate()
{
    // A connection change still waiting to be told would otherwise be read as
    // the end of the update that is starting.
    cancelPendingUpdate();
    mode = HidDeviceThread::firmwareUpdate;
    // Cleared so that an earlier update's finish is not read as this one's.
    updateFinished = 0;
    stopDeviceThread();
    startThread(HidDeviceThread::firmwareUpdate);
}

void DeviceManager::firmwareUpdateFinished(bool success)
{
    updateSucceeded = success ? 1 : 0;
    if (hasListeners())
        triggerAsyncUpdate();
}

void DeviceManager::deviceConnectionChanged(bool)
{
    if (hasListeners())
        triggerAsyncUpdate();
}

void DeviceManager::handleAsyncUpdate()
{
    // Monitoring only reports the current connection; the loop runs from the end so a listener
    // that removes itself does not make another get skipped.
    if (mode == HidDeviceThread::monitoring)
    {
        const bool connected = protocol->isConnected();
        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i])
                l->deviceStatusChanged(statusText, connected);
        return;
    }

    // With no thread there is no run to end.
    if (deviceThread == nullptr)
        return;

    // An update run ends with the thread stopped, a disconnected status, the finish flag set, and
    // monitoring started again.
    stopDeviceThread();
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->deviceStatusChanged(statusText, false);
    if (mode == HidDeviceThread::firmwareUpdate)
        updateFinished = 1;
    startMonitoring();
}
