// Controls that carry the string id (GLID) of their text, so that the translator finds their
// translation by id instead of by wording: a positive GLID is the id; 0 means none, and the
// control's texts are matched by their wording like any other control's; a negative GLID keeps
// the control from being translated at all.
#pragma once

#include "ui/forms/Controls.h"

namespace bw {

// What the translatable controls add to theirs.
class TStringId {
public:
    virtual ~TStringId() = default;
    int GLID() const { return FGLID; }
    void SetGLID(int v) { FGLID = v; }

private:
    int FGLID = 0;
};

class TTranslateLabel : public forms::TLabel, public TStringId {
public:
    RTL_DECLARE_CLASS()
    explicit TTranslateLabel(rtl::TComponent* owner) : forms::TLabel(owner) {}
};

// A button with a glyph.
class TTranslateBitBtn : public forms::TButton, public TStringId {
public:
    RTL_DECLARE_CLASS()
    explicit TTranslateBitBtn(rtl::TComponent* owner) : forms::TButton(owner) {}
};

void RegisterTranslateControlClasses();

} // namespace bw
