#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

// The menu handlers that the context menu's "Repeat" runs again, by handler name
// ("menu_points_edit_height"). The main window fills the table when it is built; a
// tool records its last command with a handler from it, so it never calls the window.
class RepeatHandlers {
public:
    void set(const QString& name, std::function<void()> handler) {
        handlers_[name] = std::move(handler);
    }
    // The handler of that name, or an empty function when none is set.
    std::function<void()> get(const QString& name) const {
        const auto it = handlers_.find(name);
        return it == handlers_.end() ? std::function<void()>() : it->second;
    }
    QStringList names() const {
        QStringList out;
        for (const auto& entry : handlers_)
            out << entry.first;
        return out;
    }

private:
    std::map<QString, std::function<void()>> handlers_;
};
