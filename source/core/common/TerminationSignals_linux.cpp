/*
 * The constructor opens a non-blocking pipe, starts the watcher thread and only then installs
 * handlers for the three signals, saving the previous actions in file-level arrays. The handler
 * writes one byte per signal, and the watcher turns each byte into a callback. The destructor
 * restores those actions, clears the alive flag, then wakes the watcher with a stop byte and waits
 * for it before closing both pipe ends.
 */
#include "common/TerminationSignals.h"

#include "common/SystemThreadName.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <utility>
#include <unistd.h>

namespace
{
constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };
constexpr unsigned char kStopByte = 0; // no signal has the number 0

// Read by the handler: an int store is atomic on every platform we build for.
volatile std::sig_atomic_t signalPipe = -1;
struct sigaction previousActions[std::size(kSignals)];
bool replaced[std::size(kSignals)] {};

void writeSignalNumber(int signalNumber)
{
    // Only async-signal-safe calls here; a full pipe drops the byte, and
    // the signal before it already asked for the same thing.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    const auto written = ::write(signalPipe, &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}
} // namespace

class TerminationSignals::Watcher : public juce::Thread
{
public:
    Watcher(int fileToRead, Callback callbackToMake, Delivery howToCall, std::shared_ptr<std::atomic<bool>> aliveFlag)
        : juce::Thread(kThreadName), readEnd(fileToRead), callback(std::move(callbackToMake)), delivery(howToCall),
          alive(std::move(aliveFlag))
    {
    }

    void run() override
    {
        showThreadNameToSystem(getThreadName());
        for (;;)
        {
            unsigned char byte = kStopByte;
            const auto got = ::read(readEnd, &byte, 1);
            // A read interrupted by a signal is retried rather than taken as the end of the pipe.
            if (got < 0 && errno == EINTR)
                continue;
            // A result of zero means the write end was closed. The stop byte or an exit request
            // also ends the thread.
            if (got <= 0 || byte == kStopByte || threadShouldExit())
                return;

            const int signalNumber = byte;
            if (delivery == Delivery::onWatcherThread)
            {
                callback(signalNumber);
                continue;
            }
            // The callback and the alive flag are copied into the posted call, so it stays valid
            // after the watcher is gone. Once the destructor clears the flag, a call already
            // queued does nothing.
            juce::MessageManager::callAsync([callback = callback, alive = alive, signalNumber] {
                if (alive->load())
                    callback(signalNumber);
            });
        }
    }

private:
    const int readEnd;
    const Callback callback;
    const Delivery delivery;
    const std::shared_ptr<std::atomic<bool>> alive;
};

TerminationSignals::TerminationSignals(Callback callback, Delivery delivery)
    : alive(std::make_shared<std::atomic<bool>>(true))
{
    int ends[2] = { -1, -1 };
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    // The handler must never block, whatever the watcher is doing.
    ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);

    watcher = std::make_unique<Watcher>(readEnd, std::move(callback), delivery, alive);
    if (! watcher->startThread())
        return;

    // The pipe is published before any handler is installed, so the first signal already has
    // somewhere to write.
    signalPipe = writeEnd;
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = true;
    for (size_t i = 0; i < std::size(kSignals); ++i)
    {
        // installed stays true only if all three replacements succeed. Each one that did succeed
        // is still restored by the destructor, even when another failed.
        replaced[i] = ::sigaction(kSignals[i], &action, &previousActions[i]) == 0;
        installed = installed && replaced[i];
    }
}

TerminationSignals::~TerminationSignals()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (std::exchange(replaced[i], false))
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
    signalPipe = -1;
    alive->store(false);

    if (watcher != nullptr)
    {
        watcher->signalThreadShouldExit();
        // signalThreadShouldExit alone cannot wake a thread blocked in read; the stop byte does.
        const unsigned char stop = kStopByte;
        const auto written = ::write(writeEnd, &stop, 1);
        static_cast<void>(written);
        watcher->stopThread(-1);
    }
    for (const int fd : { readEnd, writeEnd })
        if (fd >= 0)
            ::close(fd);
}
