#pragma once

#include "core/state/provider_element.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class FamilyBase;
class ProviderOrFamily;
class Ref;

struct ProviderOptions
{
    // Dispose the state once nothing listens (unless the build calls ref.keepAlive()).
    bool autoDispose = false;
    // Providers this one may watch that a child scope can override: when a scope
    // overrides one of them, this provider gets its own state in that scope.
    std::vector<const ProviderOrFamily *> dependencies;
    QString name; // for messages only
};

// What an override, a dependency list and invalidate() can name.
class ProviderOrFamily
{
public:
    explicit ProviderOrFamily(ProviderOptions options)
        : m_options(std::move(options))
    {
    }
    virtual ~ProviderOrFamily() = default;
    Q_DISABLE_COPY_MOVE(ProviderOrFamily)

    const ProviderOptions &options() const { return m_options; }

private:
    ProviderOptions m_options;
};

class FamilyBase : public ProviderOrFamily
{
public:
    using ProviderOrFamily::ProviderOrFamily;
};

// A provider is a global declaration; its identity is its address.
class ProviderBase : public ProviderOrFamily
{
public:
    explicit ProviderBase(ProviderOptions options, const FamilyBase *family)
        : ProviderOrFamily(std::move(options))
        , m_family(family)
    {
    }

    const FamilyBase *family() const { return m_family; }
    virtual std::unique_ptr<ProviderElementBase> createElement() const = 0;

private:
    const FamilyBase *m_family;
};

// Replaces how a provider (or every member of a family) builds in one container.
class Override final
{
public:
    using Factory = std::function<std::unique_ptr<ProviderElementBase>(const ProviderBase &provider)>;

    Override(const ProviderOrFamily &target, Factory factory)
        : m_target(&target)
        , m_factory(std::move(factory))
    {
    }

    const ProviderOrFamily &target() const { return *m_target; }
    std::unique_ptr<ProviderElementBase> createElement(const ProviderBase &provider) const
    {
        return m_factory(provider);
    }

private:
    const ProviderOrFamily *m_target;
    Factory m_factory;
};

template <typename S>
class ProviderOf;

template <typename S, typename R>
struct Selection
{
    const ProviderOf<S> *provider;
    std::function<R(const S &)> select;
};

// A provider whose state is an S.
template <typename S>
class ProviderOf : public ProviderBase
{
public:
    using State = S;
    using ProviderBase::ProviderBase;

    // Watching or listening to the selection notifies only when the part changes.
    template <typename Fn>
    auto select(Fn fn) const
    {
        using R = std::decay_t<std::invoke_result_t<Fn, const S &>>;
        static_assert(std::equality_comparable<R>, "a selected part needs operator==");
        return Selection<S, R>{this, std::function<R(const S &)>(std::move(fn))};
    }
};

// A provider built by an element type E from a recipe (E::Recipe).
template <typename E>
class ProviderOfKind : public ProviderOf<typename E::State>
{
public:
    using ElementType = E;
    using Recipe = typename E::Recipe;

    explicit ProviderOfKind(Recipe recipe, ProviderOptions options = {}, const FamilyBase *family = nullptr)
        : ProviderOf<typename E::State>(std::move(options), family)
        , m_recipe(std::move(recipe))
    {
    }

    Override overrideWith(Recipe recipe) const
    {
        return Override(*this, [recipe = std::move(recipe)](const ProviderBase &provider) {
            return std::make_unique<E>(provider, recipe);
        });
    }

    std::unique_ptr<ProviderElementBase> createElement() const override { return std::make_unique<E>(*this, m_recipe); }

private:
    Recipe m_recipe;
};

// The hash of a family argument: std::hash when there is one, else qHash.
template <typename Arg>
struct FamilyArgHash
{
    std::size_t operator()(const Arg &arg) const
    {
        if constexpr (requires { std::hash<Arg>{}(arg); })
            return std::hash<Arg>{}(arg);
        else
            return static_cast<std::size_t>(qHash(arg));
    }
};

// One member provider per argument (equal arguments give the same member).
// Members live as long as the family, i.e. for the process.
template <typename Member, typename Arg>
class FamilyOf : public FamilyBase
{
public:
    using Recipe = typename Member::Recipe;
    using Bind = std::function<Recipe(const Arg &)>;

    const Member &operator()(const Arg &arg) const
    {
        auto it = m_members.find(arg);
        if (it == m_members.end()) {
            it = m_members.emplace(arg, std::make_unique<Member>(m_bind(arg), options(), this)).first;
            m_args.emplace(it->second.get(), &it->first);
        }
        return *it->second;
    }

protected:
    FamilyOf(Bind bind, ProviderOptions options)
        : FamilyBase(std::move(options))
        , m_bind(std::move(bind))
    {
    }

    Override overrideWithBind(Bind bind) const
    {
        return Override(*this, [this, bind = std::move(bind)](const ProviderBase &member) {
            return std::make_unique<typename Member::ElementType>(member, bind(*m_args.at(&member)));
        });
    }

private:
    Bind m_bind;
    mutable std::unordered_map<Arg, std::unique_ptr<Member>, FamilyArgHash<Arg>> m_members;
    mutable std::unordered_map<const ProviderBase *, const Arg *> m_args;
};

// A family whose members run fn(ref, arg).
template <typename Member, typename Arg>
class FunctionFamily final : public FamilyOf<Member, Arg>
{
    using Result = typename Member::Recipe::result_type;

public:
    using Fn = std::function<Result(Ref &, const Arg &)>;

    explicit FunctionFamily(Fn fn, ProviderOptions options = {})
        : FamilyOf<Member, Arg>(bindOf(std::move(fn)), std::move(options))
    {
    }

    Override overrideWith(Fn fn) const { return this->overrideWithBind(bindOf(std::move(fn))); }

private:
    static typename FamilyOf<Member, Arg>::Bind bindOf(Fn fn)
    {
        return [fn = std::move(fn)](const Arg &arg) {
            return typename Member::Recipe([fn, arg](Ref &ref) { return fn(ref, arg); });
        };
    }
};

// A family whose members construct their notifier from the argument: N(arg).
template <typename Member, typename Arg>
class ConstructingFamily final : public FamilyOf<Member, Arg>
{
    using N = typename Member::NotifierType;

public:
    using Factory = std::function<std::shared_ptr<N>(const Arg &)>;

    explicit ConstructingFamily(ProviderOptions options = {})
        : FamilyOf<Member, Arg>(bindOf([](const Arg &arg) { return std::make_shared<N>(arg); }), std::move(options))
    {
    }

    Override overrideWith(Factory factory) const { return this->overrideWithBind(bindOf(std::move(factory))); }

private:
    static typename FamilyOf<Member, Arg>::Bind bindOf(Factory factory)
    {
        return [factory = std::move(factory)](const Arg &arg) {
            return typename Member::Recipe([factory, arg] { return factory(arg); });
        };
    }
};

template <typename R>
inline constexpr bool isTask = false;
template <typename T>
inline constexpr bool isTask<QCoro::Task<T>> = true;

// An element built by a function of the Ref; Base::adopt() takes the result
// (a value, a task or a stream).
template <typename Base, typename Result>
class RecipeElement final : public Base
{
public:
    using Recipe = std::function<Result(Ref &)>;

    RecipeElement(const ProviderBase &provider, Recipe recipe)
        : Base(provider)
        , m_recipe(std::move(recipe))
    {
    }

protected:
    void performBuild() override
    {
        if constexpr (isTask<Result>) {
            // A coroutine lambda lives in its closure: keep a copy (and the Ref)
            // alive until the task ends, whatever happens to this element.
            struct Keep
            {
                Recipe recipe;
                std::shared_ptr<Ref> ref;
            };
            auto keep = std::make_shared<Keep>(Keep{m_recipe, this->sharedRef()});
            this->adopt(keep->recipe(*keep->ref), keep);
        } else {
            this->adopt(m_recipe(this->ref()));
        }
    }

private:
    Recipe m_recipe;
};

// A plain value computed from other providers: T build(Ref &).
template <typename T>
using ValueElement = RecipeElement<ProviderElement<T>, T>;

template <typename T>
class Provider final : public ProviderOfKind<ValueElement<T>>
{
public:
    using ProviderOfKind<ValueElement<T>>::ProviderOfKind;

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) { return value; });
    }
};

template <typename T, typename Arg>
using ProviderFamily = FunctionFamily<Provider<T>, Arg>;
