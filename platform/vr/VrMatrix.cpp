#include "VrMatrix.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace {

using Glyph = std::array<const char*, 7>;

// 5 × 7 characters, rows from the top, '#' lit.
const std::map<char, Glyph>& glyphs() {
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

TVrMatrix::TVrMatrix(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle |= csOpaque;
    SetColor(clBlack);
    SetBounds(GetLeft(), GetTop(), 209, 30);
}

bool TVrMatrix::DotLit(char ch, int column, int row) {
    if (column < 0 || column > 4 || row < 0 || row > 6) return false;
    // The panel has capitals only, as such displays do.
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto it = glyphs().find(key);
    if (it == glyphs().end()) return false;
    return it->second[size_t(row)][column] == '#';
}

void TVrMatrix::SetText(std::string Value) {
    if (Value == FText) return;
    FText = std::move(Value);
    Repaint();
}

void TVrMatrix::SetLeds(int Value) {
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

int TVrMatrix::DotPitch() const {
    // Seven rows and a margin of one pitch above and below.
    return std::max(2, GetHeight() / 9);
}

int TVrMatrix::CellLeft(int index) const {
    const int pitch = DotPitch();
    return pitch + index * 6 * pitch; // five dots and one pitch between characters
}

void TVrMatrix::Paint() {
    const int W = GetWidth(), H = GetHeight();
    TCanvas* c = Canvas;
    c->Brush->Style = bsSolid;
    c->Brush->Color = GetColor();
    c->FillRect(Rect(0, 0, W, H));
    const int pitch = DotPitch();
    const int dot = std::max(1, pitch - 1);
    const int top = (H - 7 * pitch) / 2;
    const int cells = FLeds > 0 ? FLeds : std::max(0, (W - pitch) / (6 * pitch));
    c->Pen->Style = psClear;
    for (int i = 0; i < cells; ++i) {
        const char ch = i < int(FText.size()) ? FText[size_t(i)] : ' ';
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                const int x = CellLeft(i) + col * pitch, y = top + row * pitch;
                c->Brush->Color = DotLit(ch, col, row) ? FColorOn : FColorOff;
                if (dot >= 3)
                    c->Ellipse(x, y, x + dot + 1, y + dot + 1);
                else
                    c->FillRect(Rect(x, y, x + dot, y + dot));
            }
    }
    c->Pen->Style = psSolid;
}
