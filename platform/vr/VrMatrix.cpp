/*
 * A dot-matrix text panel control. Each character of FText is drawn as a 5 × 7 grid of dots, lit
 * in FColorOn where its glyph has '#' and in FColorOff elsewhere, over a fill in the control's
 * colour. Cells() decides how many characters are shown: FLeds when it is set, otherwise as many
 * as the width holds at a dot pitch taken from the height. grid() turns the size and the cell
 * count into pitches and dot sizes, which Paint and DotCentre both use, so a dot's reported centre
 * matches where it is drawn. Every setter stores its value and repaints.
 */
#include "VrMatrix.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace {

using Glyph = std::array<const char*, 7>;

// 5 × 7 characters, rows from the top, '#' lit.
const std::map<char, Glyph>& glyphs() {
    // Built on the first call as a function-local static and shared by every control afterwards; a
    // character missing from it shows as an unlit cell.
    static const std::map<char, Glyph> g{
        {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
        {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
        {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
        {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
        {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
        {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
        {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
        {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
        {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
        {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
        {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
        {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
        {'D', {"###  ", "#  # ", "#   #", "#   #", "#   #", "#  # ", "###  "}},
        {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
        {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
        {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
        {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
        {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
        {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
        {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
        {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
        {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
        {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
        {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
        {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
        {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
        {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
        {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
        {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
        {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
        {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
        {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
        {';', {"     ", " ##  ", " ##  ", "     ", " ##  ", "  #  ", " #   "}},
        {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
        {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
        {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
        {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
        {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
        {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
        {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
        {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
        {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
        {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
        {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
        {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
        {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
        {'"', {" # # ", " # # ", "     ", "     ", "     ", "     ", "     "}},
        {'#', {" # # ", " # # ", "#####", " # # ", "#####", " # # ", " # # "}},
        {'*', {"     ", "  #  ", "# # #", " ### ", "# # #", "  #  ", "     "}},
    };
    return g;
}

} // namespace

// Paint fills the whole rectangle, which csOpaque declares. The default size of 209 × 30 keeps the
// current position and gives 9 cells (see Cells).
TVrMatrix::TVrMatrix(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle |= csOpaque;
    SetColor(clBlack);
    SetBounds(GetLeft(), GetTop(), 209, 30);
}

bool TVrMatrix::DotLit(char ch, int column, int row) {
    // A column or row outside the glyph, or a character without a glyph, reads as unlit, so any
    // position may be asked.
    if (column < 0 || column > 4 || row < 0 || row > 6) return false;
    // The panel has capitals only, as such displays do.
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto it = glyphs().find(key);
    if (it == glyphs().end()) return false;
    // row picks one of the seven strings and column the character within it.
    return it->second[size_t(row)][column] == '#';
}

void TVrMatrix::SetText(std::string Value) {
    // Equal text returns early, so no repaint happens.
    if (Value == FText) return;
    FText = std::move(Value);
    Repaint();
}

void TVrMatrix::SetLeds(int Value) {
    // A negative count becomes 0, which makes Cells fit the cells to the width instead.
    FLeds = std::max(0, Value);
    Repaint();
}

void TVrMatrix::SetColorOn(TColor Value) {
    FColorOn = Value;
    Repaint();
}

void TVrMatrix::SetColorOff(TColor Value) {
    FColorOff = Value;
    Repaint();
}

// Each cell is six dot pitches wide (five dots and a gap); the seven rows get half a pitch
// above and below.
int TVrMatrix::Cells() const {
    if (FLeds > 0) return FLeds;
    // Example: at 209 × 30 the pitch is 3.75, so a cell takes 22.5 pixels and 9 cells fit. The
    // pitch is at least 1 and the count at least 1, so a tiny control still draws one cell.
    const double pitch = GetHeight() / 8.0;
    return std::max(1, static_cast<int>(GetWidth() / (6 * std::max(1.0, pitch))));
}

namespace {
// Pitch and dot size shared by Paint and DotCentre for one size and cell count.
struct DotGrid {
    double px, py; // pitches across and down
    int w, h;      // dot size
};
DotGrid grid(int W, int H, int cells) {
    DotGrid g;
    // The cells are stretched over the whole width, so across and down pitches can differ: 209
    // wide with 9 cells gives px = 209 / 54, about 3.87.
    g.px = double(W) / (cells * 6);
    g.py = double(H) / 8;
    // A dot covers three quarters of a pitch, at least one pixel: px 3.87 gives w 2, and py 3.75
    // gives h 2.
    g.w = std::max(1, static_cast<int>(g.px * 0.75));
    g.h = std::max(1, static_cast<int>(g.py * 0.75));
    return g;
}
} // namespace

TPoint TVrMatrix::DotCentre(int cell, int column, int row) const {
    const DotGrid g = grid(GetWidth(), GetHeight(), Cells());
    // Same formula as Paint: a column is centred at (cell * 6 + column + 0.5) pitches and a row at
    // row + 1 pitches, after the half-pitch margin above. Taking g.w / 2 off and adding it back
    // cancels, which leaves the truncated centre that Paint lays its dot around.
    const int x = static_cast<int>((cell * 6 + column + 0.5) * g.px) - g.w / 2;
    const int y = static_cast<int>((row + 1) * g.py) - g.h / 2;
    return {x + g.w / 2, y + g.h / 2};
}

void TVrMatrix::Paint() {
    const int W = GetWidth(), H = GetHeight();
    TCanvas* c = Canvas;
    // The background is filled first, and the dots are painted over it.
    c->Brush->Style = bsSolid;
    c->Brush->Color = GetColor();
    c->FillRect(Rect(0, 0, W, H));
    const int cells = Cells();
    const DotGrid g = grid(W, H, cells);
    // A clear pen gives the ellipses no outline; it is set back to solid after the loop.
    c->Pen->Style = psClear;
    for (int i = 0; i < cells; ++i) {
        // Cells past the end of the text show blanks, and text longer than the cell count is cut.
        const char ch = i < int(FText.size()) ? FText[size_t(i)] : ' ';
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                // Example at the default size: cell 0, column 0 gives int(0.5 * 3.87) = 1, minus w
                // / 2 = 1, so x = 0.
                const int x = static_cast<int>((i * 6 + col + 0.5) * g.px) - g.w / 2;
                const int y = static_cast<int>((row + 1) * g.py) - g.h / 2;
                c->Brush->Color = DotLit(ch, col, row) ? FColorOn : FColorOff;
                // Dots smaller than 3 pixels are drawn as filled squares; at the default size w
                // and h are 2, so every dot is a square.
                if (g.w >= 3 && g.h >= 3)
                    c->Ellipse(x, y, x + g.w + 1, y + g.h + 1);
                else
                    c->FillRect(Rect(x, y, x + g.w, y + g.h));
            }
    }
    // Pen restored to solid after the clear pen used for the dots.
    c->Pen->Style = psSolid;
}
