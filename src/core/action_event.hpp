// A list of callbacks without arguments, as the stages' drag handlers raise them on press,
// move and release. Nothing in the game subscribes; the hooks are there for whoever listens.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class ActionEvent {
public:
    using Callback = std::function<void()>;
    using Token = std::uint64_t;

    Token subscribe(Callback callback)
    {
        callbacks_.emplace_back(++last_token_, std::move(callback));
        return last_token_;
    }
    // An unknown token is ignored.
    void unsubscribe(Token token)
    {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
            if (it->first == token) {
                callbacks_.erase(it);
                return;
            }
    }
    // Calls a copy of the list, so a callback may subscribe or unsubscribe while it runs.
    void raise() const
    {
        if (callbacks_.empty()) return;
        auto callbacks = callbacks_;
        for (auto& entry : callbacks)
            if (entry.second) entry.second();
    }
    bool empty() const { return callbacks_.empty(); }
    std::size_t size() const { return callbacks_.size(); }

private:
    std::vector<std::pair<Token, Callback>> callbacks_;
    Token last_token_ = 0;
};
