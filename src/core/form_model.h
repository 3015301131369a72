#pragma once
// The state of the main window's controls that the rules read and write. The
// Qt window mirrors it into widgets and feeds user input back into it.
#include <cstdint>
#include <string>
#include <vector>

#include "ports/colour.h"

namespace ksef {

enum class ControlKind { Label, ComboBox, GlyphButton, ListBox, Panel, Edit, Image };

enum Anchor : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr uint8_t akTopLeft = akLeft | akTop;
constexpr uint8_t akAll = akLeft | akTop | akRight | akBottom;

// The picture a glyph button shows to the right of its caption.
enum class Glyph { None, Ok, Cancel, Retry, Print, PrintAll, Mark };

enum class Bevel { None, Lowered, Raised };

struct Control {
    // Definition (fixed at creation).
    std::string name;
    ControlKind kind = ControlKind::Label;
    Control* parent = nullptr; // nullptr: the form
    uint8_t anchors = akTopLeft;
    std::string hint;
    Glyph glyph = Glyph::None;
    int glyphSpacing = 4; // pixels between glyph and caption
    Bevel bevelOuter = Bevel::Raised;
    Bevel bevelInner = Bevel::None;
    int bevelWidth = 1;
    int borderWidth = 0;
    bool tabStop = true;
    bool sorted = false;
    bool transparent = false;
    bool multiSelect = false;
    int dropDownCount = 8;
    int itemHeight = 16;

    // State.
    int left = 0, top = 0, width = 0, height = 0;
    std::string caption; // CP1250; the text of an edit field
    bool visible = true;
    bool enabled = true;
    Colour colour = clBtnFace;
    Colour fontColour = clBlack;
    std::vector<std::string> items; // lists: items in order; LBhis: its lines
    int itemIndex = -1;             // selected item; LBhis: the current line

    // Adds an item, in text order when the list is sorted; returns its index.
    int addItem(const std::string& item);
    int indexOf(const std::string& item) const;
    std::string selectedText() const;
};

struct FormModel {
    FormModel();
    FormModel(const FormModel&) = delete;
    FormModel& operator=(const FormModel&) = delete;

    // The form itself.
    std::string caption;
    Colour colour = clBtnFace;
    int left = 0, top = 0; // outer position on the screen
    int clientWidth = 492, clientHeight = 272;
    bool stayOnTop = false;
    bool centred = true; // until the layout moves the form
    std::string focus;   // name of the control that has the focus
    bool selectAllInFocus = false;
    // The user typed into E1 letters that CP1250 cannot hold: its caption
    // shows them as "?".
    bool E1Unheld = false;

    Control Lark, CBark, Lrej, CBrej, BBdru, BBdrw, CBdru, BBzat, BBgov, LBhis, P1, P2, L1, L2, L3,
        E1, CB, BBpot, BBimp, BBend, Psta, A1, A2, A4, Pusu, Lusu, BBusu, BBnus, BBzaz;

    // Every control, parents before their children.
    std::vector<Control*> controls();

    // Resize the client area; anchored controls follow, children of resized
    // panels too.
    void setClientSize(int width, int height);
    // A control's own resize, passed on to its anchored children.
    void resizeControl(Control& control, int width, int height);

  private:
    // Children of parent (nullptr: the form) follow its resize by their anchors.
    void followParent(Control* parent, int dw, int dh);
};

} // namespace ksef
