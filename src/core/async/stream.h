#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A minimal push stream: subscribe with data, error and done callbacks; the
// returned handle cancels (also when destroyed). Delivery is synchronous on the
// thread that adds the event (the UI thread).

class StreamSubscription final
{
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    ~StreamSubscription() { cancel(); }
    StreamSubscription(StreamSubscription &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {}))
    {
    }
    StreamSubscription &operator=(StreamSubscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription &) = delete;
    StreamSubscription &operator=(const StreamSubscription &) = delete;

    void cancel()
    {
        if (auto fn = std::exchange(m_cancel, {}))
            fn();
    }

private:
    std::function<void()> m_cancel;
};

template <typename T>
class StreamController;

template <typename T>
class Stream final
{
public:
    using DataFn = std::function<void(const T &)>;
    using ErrorFn = std::function<void(std::exception_ptr)>;
    using DoneFn = std::function<void()>;

    Stream() = default;

    StreamSubscription subscribe(DataFn onData, ErrorFn onError = {}, DoneFn onDone = {}) const
    {
        if (!m_source) {
            if (onDone)
                onDone();
            return {};
        }
        return m_source->subscribe(std::move(onData), std::move(onError), std::move(onDone));
    }

private:
    friend class StreamController<T>;

    struct Source final : std::enable_shared_from_this<Source>
    {
        struct Listener
        {
            DataFn onData;
            ErrorFn onError;
            DoneFn onDone;
        };
        std::map<std::uint64_t, Listener> listeners;
        std::uint64_t nextId = 0;
        bool closed = false;

        StreamSubscription subscribe(DataFn onData, ErrorFn onError, DoneFn onDone)
        {
            if (closed) {
                if (onDone)
                    onDone();
                return {};
            }
            const std::uint64_t id = ++nextId;
            listeners.emplace(id, Listener{std::move(onData), std::move(onError), std::move(onDone)});
            std::weak_ptr<Source> weak = this->shared_from_this();
            return StreamSubscription([weak, id] {
                if (auto source = weak.lock())
                    source->listeners.erase(id);
            });
        }

        // Listeners may cancel themselves or others from a callback.
        template <typename Fn>
        void each(Fn fn)
        {
            auto keep = this->shared_from_this();
            std::vector<std::uint64_t> ids;
            for (const auto &entry : listeners)
                ids.push_back(entry.first);
            for (std::uint64_t id : ids) {
                auto it = listeners.find(id);
                if (it != listeners.end())
                    fn(Listener(it->second));
            }
        }
    };

    explicit Stream(std::shared_ptr<Source> source)
        : m_source(std::move(source))
    {
    }

    std::shared_ptr<Source> m_source;
};

// The producer's side; every listener sees the events added while it listens.
template <typename T>
class StreamController final
{
public:
    StreamController()
        : m_source(std::make_shared<typename Stream<T>::Source>())
    {
    }

    Stream<T> stream() const { return Stream<T>(m_source); }
    bool hasListener() const { return !m_source->listeners.empty(); }
    bool isClosed() const { return m_source->closed; }

    void add(const T &value)
    {
        m_source->each([&](const auto &l) {
            if (l.onData)
                l.onData(value);
        });
    }
    void addError(std::exception_ptr error)
    {
        m_source->each([&](const auto &l) {
            if (l.onError)
                l.onError(error);
        });
    }
    void close()
    {
        if (m_source->closed)
            return;
        m_source->closed = true;
        m_source->each([](const auto &l) {
            if (l.onDone)
                l.onDone();
        });
        m_source->listeners.clear();
    }

private:
    std::shared_ptr<typename Stream<T>::Source> m_source;
};
