#pragma once

#include "base/errors.h"
#include "core/async/uncaught_error.h"

#include <QtCore/QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A handle that ends one stream subscription. Cancelling is idempotent and
// also happens when the handle is destroyed, so an owner that keeps it as a
// member never receives events after it is gone.
class StreamSubscription final
{
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel);
    ~StreamSubscription();
    StreamSubscription(StreamSubscription &&other) noexcept;
    StreamSubscription &operator=(StreamSubscription &&other) noexcept;
    StreamSubscription(const StreamSubscription &) = delete;
    StreamSubscription &operator=(const StreamSubscription &) = delete;

    void cancel();

private:
    std::function<void()> m_cancel;
};

enum class StreamKind {
    // One listener; events added before it subscribes are kept and delivered
    // when it does.
    single,
    // Any number of listeners; each sees only events added while it listens.
    broadcast,
};

template <typename T>
class StreamController;

// Shared state behind a controller and its streams. One thread only: the UI
// thread for pages, or the one worker that owns a stream of its own.
template <typename T>
class StreamSource final : public std::enable_shared_from_this<StreamSource<T>>
{
public:
    using DataFn = std::function<void(const T &)>;
    using ErrorFn = std::function<void(std::exception_ptr)>;
    using DoneFn = std::function<void()>;

    explicit StreamSource(StreamKind kind)
        : m_kind(kind)
    {
    }

    StreamKind kind() const noexcept { return m_kind; }
    bool isClosed() const noexcept { return m_closed; }
    bool hasListener() const noexcept { return !m_listeners.empty(); }

    StreamSubscription subscribe(DataFn onData, ErrorFn onError, DoneFn onDone)
    {
        if (m_kind == StreamKind::single && m_everListened)
            throw StateError(QStringLiteral("Stream has already been listened to"));
        if (m_kind == StreamKind::broadcast && m_closed) {
            // A late broadcast listener only learns that the stream is over.
            if (onDone)
                onDone();
            return {};
        }
        m_everListened = true;
        const std::uint64_t id = ++m_nextId;
        m_listeners.emplace(id, Listener{std::move(onData), std::move(onError), std::move(onDone)});
        if (m_onListen && m_listeners.size() == 1)
            m_onListen();
        std::weak_ptr<StreamSource> weak = this->shared_from_this();
        StreamSubscription subscription([weak, id] {
            if (auto source = weak.lock())
                source->removeListener(id);
        });
        // Replay what a single-subscription stream kept while nobody listened.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto &event : pending) {
            if (!m_listeners.count(id))
                break;
            dispatch(event);
        }
        if (!m_listeners.count(id))
            subscription = StreamSubscription();
        return subscription;
    }

    void add(T value) { deliver(Event{std::move(value), {}}); }
    void addError(std::exception_ptr error)
    {
        if (!error)
            throw ArgumentError(QStringLiteral("A stream error needs an exception"));
        deliver(Event{std::nullopt, std::move(error)});
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        if (m_kind == StreamKind::single && !m_everListened) {
            m_pending.push_back(Event{});
            return;
        }
        dispatch(Event{});
    }

    void setOnListen(std::function<void()> fn) { m_onListen = std::move(fn); }
    void setOnCancel(std::function<void()> fn) { m_onCancel = std::move(fn); }

private:
    // Exactly one of: a value, an error, or done.
    struct Event
    {
        std::optional<T> value;
        std::exception_ptr error;
    };

    struct Listener
    {
        DataFn onData;
        ErrorFn onError;
        DoneFn onDone;
    };

    void deliver(Event event)
    {
        if (m_closed)
            throw StateError(QStringLiteral("Cannot add event after closing"));
        if (m_kind == StreamKind::single && !m_everListened) {
            m_pending.push_back(std::move(event));
            return;
        }
        dispatch(event);
    }

    // Listeners may cancel themselves or others, or add events, from inside a
    // callback: work on a snapshot of ids and skip those that left meanwhile.
    void dispatch(const Event &event)
    {
        auto keepAlive = this->shared_from_this();
        std::vector<std::uint64_t> ids;
        ids.reserve(m_listeners.size());
        for (const auto &entry : m_listeners)
            ids.push_back(entry.first);
        for (std::uint64_t id : ids) {
            auto it = m_listeners.find(id);
            if (it == m_listeners.end())
                continue;
            try {
                if (event.value) {
                    if (it->second.onData) {
                        auto onData = it->second.onData;
                        onData(*event.value);
                    }
                } else if (event.error) {
                    if (it->second.onError) {
                        auto onError = it->second.onError;
                        onError(event.error);
                    } else {
                        reportUncaughtAsyncError(event.error);
                    }
                } else {
                    auto onDone = std::move(it->second.onDone);
                    removeListener(id);
                    if (onDone)
                        onDone();
                }
            } catch (...) {
                // A throwing listener must not unwind into the producer.
                reportUncaughtAsyncError(std::current_exception());
            }
        }
    }

    void removeListener(std::uint64_t id)
    {
        if (!m_listeners.erase(id))
            return;
        if (m_listeners.empty() && m_onCancel) {
            auto onCancel = m_onCancel;
            onCancel();
        }
    }

    StreamKind m_kind;
    bool m_closed = false;
    bool m_everListened = false;
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, Listener> m_listeners;
    std::vector<Event> m_pending;
    std::function<void()> m_onListen;
    std::function<void()> m_onCancel;
};

// The consumer's side: subscribe with data, error and done callbacks.
// Delivery is synchronous, on the thread that adds the event (the UI thread).
// An error without an error callback goes to reportUncaughtAsyncError; an
// error does not end the stream, done does.
template <typename T>
class Stream final
{
public:
    Stream() = default;

    StreamSubscription subscribe(std::function<void(const T &)> onData,
                                 std::function<void(std::exception_ptr)> onError = {},
                                 std::function<void()> onDone = {}) const
    {
        if (!m_source) {
            // A default stream is empty: it is done at once.
            if (onDone)
                onDone();
            return {};
        }
        return m_source->subscribe(std::move(onData), std::move(onError), std::move(onDone));
    }

    bool isBroadcast() const noexcept { return m_source && m_source->kind() == StreamKind::broadcast; }

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<StreamSource<T>> source)
        : m_source(std::move(source))
    {
    }

    std::shared_ptr<StreamSource<T>> m_source;
};

// The producer's side. Adding after close() throws StateError.
// onListen runs when the first listener arrives, onCancel when the last one
// leaves (cancel or done), so a producer can start and stop its work.
template <typename T>
class StreamController final
{
public:
    explicit StreamController(StreamKind kind = StreamKind::single)
        : m_source(std::make_shared<StreamSource<T>>(kind))
    {
    }

    Stream<T> stream() const { return Stream<T>(m_source); }

    void add(T value) { m_source->add(std::move(value)); }
    void addError(std::exception_ptr error) { m_source->addError(std::move(error)); }
    void close() { m_source->close(); }

    bool isClosed() const noexcept { return m_source->isClosed(); }
    bool hasListener() const noexcept { return m_source->hasListener(); }

    void setOnListen(std::function<void()> fn) { m_source->setOnListen(std::move(fn)); }
    void setOnCancel(std::function<void()> fn) { m_source->setOnCancel(std::move(fn)); }

    // The producer's side without keeping the stream alive, for a producer
    // that its own onListen callback owns (a transformer's state).
    std::weak_ptr<StreamSource<T>> weakSource() const { return m_source; }

private:
    std::shared_ptr<StreamSource<T>> m_source;
};
