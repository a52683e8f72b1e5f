#pragma once
// The base of every panel of the game: a scene component with a layer kind, shown and hidden by
// the UI manager, its fields bound from its layout.
#include <cstdint>
#include <string>

#include "platform/Object.h"
#include "ui/UiLayout.h"

enum class UIType : int32_t { Normal = 0, Fixed = 1, PopUp = 2, None = 3 };

const char* UITypeName(UIType t);

class UIBase : public pb::Component, public Bindable {
public:
    UIType type = UIType::Normal;

    virtual void OnPause() {}
    virtual void OnResume() {}
    virtual void Show();  // activates the panel's object
    virtual void Refresh() {}
    virtual void Hide();  // UIManager.Hide(this)

    // The component's text form: the object's name, a blank and the class name in parentheses.
    std::string ToString() const;
    std::string ClassName() const;
};
