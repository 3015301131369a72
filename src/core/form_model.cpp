/*
 * Holds the main window's controls as plain data. A table of Def rows fills each Control, and the
 * constructor then sets the properties that the table does not carry. Lists keep their items in
 * Control, sorted ones ordered without regard to case. A resize of the client area or of one
 * control goes to followParent, which moves or stretches the affected control's direct children by
 * their anchors and passes each size change on to that child's own children in turn.
 */
#include "core/form_model.h"

#include <algorithm>
#include <cctype>

#include "core/fixed_texts.h"
#include "text/cp1250.h"

namespace ksef {

namespace {

// Sorted lists order their items as text, without regard to case.
bool textLess(const std::string& a, const std::string& b) {
    // Each byte goes through tolower as an unsigned char, so "abc" and "ABC" compare equal.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

// One row of the control table; c refers to the member it fills.
struct Def {
    Control& c;
    const char* name;
    ControlKind kind;
    Control* parent;
    int left, top, width, height;
    uint8_t anchors;
    const char* caption;
    const char* hint;
};

void define(const Def& d) {
    d.c.name = d.name;
    d.c.kind = d.kind;
    d.c.parent = d.parent;
    d.c.left = d.left;
    d.c.top = d.top;
    d.c.width = d.width;
    d.c.height = d.height;
    d.c.anchors = d.anchors;
    d.c.caption = pl(d.caption);
    d.c.hint = pl(d.hint);
    // Panels get a raised outer bevel and every other kind gets none; the constructor overrides
    // this for P2 and Psta.
    if (d.kind == ControlKind::Panel) {
        d.c.bevelOuter = Bevel::Raised;
    } else {
        d.c.bevelOuter = Bevel::None;
    }
}

// TR keeps a control's size and moves it with the right edge; TRB also stretches it downwards; RB
// moves it with both the right and bottom edges.
constexpr uint8_t TR = akTop | akRight;
constexpr uint8_t TRB = akTop | akRight | akBottom;
constexpr uint8_t RB = akRight | akBottom;

} // namespace

// An unsorted list appends. A sorted one inserts after every item that compares equal ignoring
// case, so equal items keep their arrival order. Adding "B" to {"a", "c"} lands at index 1 and
// returns 1.
int Control::addItem(const std::string& item) {
    if (!sorted) {
        items.push_back(item);
        return int(items.size()) - 1;
    }
    auto at = std::upper_bound(items.begin(), items.end(), item, textLess);
    return int(items.insert(at, item) - items.begin());
}

int Control::indexOf(const std::string& item) const {
    // This match is exact and case-sensitive, unlike the sort order, and the first occurrence
    // wins.
    auto at = std::find(items.begin(), items.end(), item);
    return at == items.end() ? -1 : int(at - items.begin());
}

std::string Control::selectedText() const {
    // A negative or out-of-range index, such as the -1 of no selection, gives an empty string.
    if (itemIndex < 0 || itemIndex >= int(items.size())) return {};
    return items[size_t(itemIndex)];
}

// Several rows store a pointer to a sibling member as the parent, which is why copying is deleted:
// a copy's parents would still point into the original.
FormModel::FormModel() {
    using K = ControlKind;
    caption = "     Import danych KSeF";
    // clang-format off
    define({Lark,  "Lark",  K::Label,       nullptr, 176,  10,  45,  16, TR, "Arkusz", ""});
    define({CBark, "CBark", K::ComboBox,    nullptr, 226,   6,  49,  24, TR, "", " Wybierz rok deklaracji. "});
    define({Lrej,  "Lrej",  K::Label,       nullptr, 296,  10, 113,  16, TR, "Rejestr (YYMMR)", ""});
    define({CBrej, "CBrej", K::ComboBox,    nullptr, 416,   6,  69,  24, TR, "", " Wybierz rok deklaracji. "});
    define({BBdru, "BBdru", K::GlyphButton, nullptr, 166,  36, 109,  24, TR, "Drukuj", " Drukuj bieżący arkusz ..."});
    define({BBdrw, "BBdrw", K::GlyphButton, nullptr, 286,  36, 199,  24, TR, "Drukuj wszystko", " Drukuj wszystkie arkusze ..."});
    define({CBdru, "CBdru", K::ComboBox,    nullptr, 166,  66, 319,  24, TR, "", " Wybierz inną drukarkę. "});
    define({BBzat, "BBzat", K::GlyphButton, nullptr, 315,  65, 170,  26, TR, "Zatrzymaj drukowanie", " Nie drukuj ..."});
    define({BBgov, "BBgov", K::GlyphButton, nullptr, 166,  96, 319,  24, TR, "", " Otwórz bramkę Web do wysyłki. ..."});
    define({LBhis, "LBhis", K::ListBox,     nullptr, 166, 126, 319,   9, TRB, "", ""});
    define({P1,    "P1",    K::Panel,       nullptr, 166, 141, 319,  64, RB, "P1", ""});
    define({P2,    "P2",    K::Panel,       &P1,       7,   7, 305,  50, akTopLeft, "P2", ""});
    define({L1,    "L1",    K::Label,       &P2,       0,   0,  15,  16, akTopLeft, "L1", ""});
    define({L2,    "L2",    K::Label,       &P2,       0,  17,  15,  16, akTopLeft, "L2", ""});
    define({L3,    "L3",    K::Label,       &P2,       0,  34,  15,  16, akTopLeft, "L3", ""});
    define({E1,    "E1",    K::Edit,        &P2,       0,   0, 305,  24, akTopLeft, "E1", ""});
    define({CB,    "CB",    K::ComboBox,    &P2,       0,  26, 180,  24, akTopLeft, "", ""});
    define({BBpot, "BBpot", K::GlyphButton, &P2,     190,  26, 115,  24, akTopLeft, "Potwierdzam", " Zapamiętaj to ustawienie ..."});
    define({BBimp, "BBimp", K::GlyphButton, nullptr, 166, 211, 214,  24, RB, "Wznów import listy faktur", " Do pracy rodacy i cacy ..."});
    define({BBend, "BBend", K::GlyphButton, nullptr, 391, 211,  94,  24, RB, "Koniec", " To już jest koniec ... "});
    define({Psta,  "Psta",  K::Panel,       nullptr, 166, 241, 319,  24, RB, "Psta", ""});
    define({A1,    "A1",    K::Panel,       nullptr,   6,   6, 154, 259, akAll, "A1", ""});
    define({A2,    "A2",    K::Panel,       &A1,       5,   5, 144, 249, akAll, "A2", ""});
    define({A4,    "A4",    K::Image,       &A2,       5,   5, 134, 239, akAll, "", ""});
    define({Pusu,  "Pusu",  K::Panel,       &A2,      15,  40,  90,  72, akTopLeft, "Pusu", ""});
    define({Lusu,  "Lusu",  K::Label,       &Pusu,    30,   3,  30,  16, akTopLeft, "Lusu", ""});
    define({BBusu, "BBusu", K::GlyphButton, &Pusu,    10,  20,  71,  24, akTopLeft, "TAK", " Usuń zaznaczone pozycje ..."});
    define({BBnus, "BBnus", K::GlyphButton, &Pusu,    10,  45,  71,  24, akTopLeft, "NIE", " Anuluj pomysł usunięcia ..."});
    define({BBzaz, "BBzaz", K::GlyphButton, &A2,      15,  10,  90,  24, akTopLeft, "Zaznacz", "Zdejmij zaznaczenie ..."});
    // clang-format on

    BBgov.caption = std::string(kLoginHost) + std::string(kLoginPath);
    // These are the properties that Def has no column for.
    Lark.transparent = Lrej.transparent = true;
    CBark.sorted = true;
    CBark.dropDownCount = 50;
    CBrej.sorted = true;
    CBrej.dropDownCount = 20;
    CBdru.sorted = true;
    BBgov.glyph = Glyph::Ok;
    BBgov.tabStop = false;
    BBend.glyph = Glyph::Cancel;
    BBend.tabStop = false;
    BBimp.glyph = Glyph::Retry;
    BBdru.glyph = Glyph::Print;
    BBdrw.glyph = Glyph::PrintAll;
    BBzaz.glyph = Glyph::Mark;
    for (Control* c : {&BBgov, &BBend, &BBimp, &BBdru, &BBdrw})
        c->glyphSpacing = 10;
    LBhis.tabStop = false;
    LBhis.multiSelect = true;
    LBhis.colour = clWhite;
    // P1 gets a double bevel with a 1-pixel border between them.
    P1.bevelOuter = Bevel::Raised;
    P1.bevelInner = Bevel::Lowered;
    P1.borderWidth = 1;
    // define gave the P2 panel a raised bevel; it is removed here so that P2 blends into P1.
    P2.bevelOuter = Bevel::None;
    Psta.bevelOuter = Bevel::Lowered;
    Pusu.bevelWidth = 2;
    E1.colour = clWhite;
    CB.colour = clWhite;
    CBark.colour = CBrej.colour = CBdru.colour = clWhite;
}

// A control left out of this list is never moved or resized by followParent.
std::vector<Control*> FormModel::controls() {
    return {&Lark, &CBark, &Lrej, &CBrej, &BBdru, &BBdrw, &CBdru, &BBzat, &BBgov, &LBhis,
            &P1,   &P2,    &L1,   &L2,    &L3,    &E1,    &CB,    &BBpot, &BBimp, &BBend,
            &Psta, &A1,    &A2,   &A4,    &Pusu,  &Lusu,  &BBusu, &BBnus, &BBzaz};
}

// Horizontally, a control anchored both left and right stretches, and one anchored right only
// moves. Vertically it is the same with top and bottom. Widening the form by 20 moves BBdru's left
// edge from 166 to 186, and it stretches A1 from 154 to 174, then A2 and A4 inside it by the same
// 20.
void FormModel::followParent(Control* parent, int dw, int dh) {
    for (Control* c : controls()) {
        if (c->parent != parent) continue;
        int oldWidth = c->width, oldHeight = c->height;
        if (c->anchors & akRight) {
            if (c->anchors & akLeft)
                c->width += dw;
            else
                c->left += dw;
        }
        if (c->anchors & akBottom) {
            if (c->anchors & akTop)
                c->height += dh;
            else
                c->top += dh;
        }
        // Only a change in size is passed on to the children; a control that merely moved leaves
        // them untouched.
        if (c->width != oldWidth || c->height != oldHeight)
            followParent(c, c->width - oldWidth, c->height - oldHeight);
    }
}

void FormModel::setClientSize(int width, int height) {
    // Deltas are taken from the stored size: going from 492×272 to 600×300 gives dw 108 and dh 28.
    int dw = width - clientWidth, dh = height - clientHeight;
    clientWidth = width;
    clientHeight = height;
    followParent(nullptr, dw, dh);
}

void FormModel::resizeControl(Control& control, int width, int height) {
    int dw = width - control.width, dh = height - control.height;
    // An unchanged size returns early, so nothing below it moves.
    if (dw == 0 && dh == 0) return;
    control.width = width;
    control.height = height;
    followParent(&control, dw, dh);
}

} // namespace ksef
