/*
 * Holds the table of space groups, finds the row that a name, number or Schoenflies symbol means,
 * and converts a cell between lengths with angles and three vectors. chooseSpaceGroupRow() strips
 * the name of blanks and marks, scans the table for the first match, then lets the cell or the
 * origin mark move on to a neighbouring row of the same group. It returns any message as text;
 * findSpaceGroup() and SpaceGroupMemo::find() write it to standard error. The cell functions
 * supply the angle tests behind that choice. The order of rows within a group is therefore part of
 * the logic.
 */
#include "geometry/space_groups.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>

#include "geometry/portable_math.hpp"
#include "platform/platform.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

// The 230 groups in the settings of the International Tables, ordered by number. Short symbols
// carry no blanks; subscripts are written in parentheses, bars as a leading minus. Monoclinic
// groups come with unique axis c first (the classic first setting), then unique axis b; groups
// 14 and 15 add a unique-axis-a row. Centrosymmetric cubic short symbols are written without
// the bar of the 3 ("Fd3m"), as in the older tables, and the five e-glide groups keep their
// older names (Abm2, Aba2, Cmca, Cmma, Ccca); full symbols carry the bar ("F 4(1)/d -3 2/m").
// Groups with two origins list the one on the inversion centre first; rhombohedral groups list
// hexagonal axes first.
constexpr std::array<SpaceGroupRow, 285> kTable = {{
    {1, "P1", "C1(1)", "P 1", 0},
    {1, "I1", "C1(1)", "I 1", -9},
    {1, "C1", "C1(1)", "C 1", -7},
    {1, "P1?", "P1<unknown>", "P1<unknown>", -99},
    {2, "P-1", "Ci(1)", "P -1", 0},
    {2, "A-1", "Ci(1)", "A -1", -5},
    {2, "B-1", "Ci(1)", "B -1", -6},
    {2, "C-1", "Ci(1)", "C -1", -7},
    {2, "F-1", "Ci(1)", "F -1", -8},
    {2, "I-1", "Ci(1)", "I -1", -9},
    {3, "P2", "C2(1)", "P 1 1 2", 1},
    {3, "P2", "C2(1)", "P 1 2 1", 2},
    {4, "P2(1)", "C2(2)", "P 1 1 2(1)", 1},
    {4, "P2(1)", "C2(2)", "P 1 2(1) 1", 2},
    {5, "B2", "C2(3)", "B 1 1 2", 1},
    {5, "C2", "C2(3)", "C 1 2 1", 2},
    {6, "Pm", "Cs(1)", "P 1 1 m", 1},
    {6, "Pm", "Cs(1)", "P 1 m 1", 2},
    {7, "Pb", "Cs(2)", "P 1 1 b", 1},
    {7, "Pc", "Cs(2)", "P 1 c 1", 2},
    {8, "Bm", "Cs(3)", "B 1 1 m", 1},
    {8, "Cm", "Cs(3)", "C 1 m 1", 2},
    {9, "Bb", "Cs(4)", "B 1 1 b", 1},
    {9, "Cc", "Cs(4)", "C 1 c 1", 2},
    {10, "P2/m", "C2h(1)", "P 1 1 2/m", 1},
    {10, "P2/m", "C2h(1)", "P 1 2/m 1", 2},
    {11, "P2(1)/m", "C2h(2)", "P 1 1 2(1)/m", 1},
    {11, "P2(1)/m", "C2h(2)", "P 1 2(1)/m 1", 2},
    {12, "B2/m", "C2h(3)", "B 1 1 2/m", 1},
    {12, "C2/m", "C2h(3)", "C 1 2/m 1", 2},
    {13, "P2/b", "C2h(4)", "P 1 1 2/b", 1},
    {13, "P2/c", "C2h(4)", "P 1 2/c 1", 2},
    {14, "P2(1)/b", "C2h(5)", "P 1 1 2(1)/b", 1},
    {14, "P2(1)/c", "C2h(5)", "P 1 2(1)/c 1", 2},
    {14, "P2(1)/a", "C2h(5)", "P 2(1)/a 1 1", -2},
    {15, "B2/b", "C2h(6)", "B 1 1 2/b", 1},
    {15, "C2/c", "C2h(6)", "C 1 2/c 1", 2},
    {15, "A2/a", "C2h(6)", "A 2/a 1 1", -2},
    {16, "P222", "D2(1)", "P 2 2 2", 0},
    {17, "P222(1)", "D2(2)", "P 2 2 2(1)", 0},
    {18, "P2(1)2(1)2", "D2(3)", "P 2(1) 2(1) 2", 0},
    {19, "P2(1)2(1)2(1)", "D2(4)", "P 2(1) 2(1) 2(1)", 0},
    {20, "C222(1)", "D2(5)", "C 2 2 2(1)", 0},
    {21, "C222", "D2(6)", "C 2 2 2", 0},
    {22, "F222", "D2(7)", "F 2 2 2", 0},
    {23, "I222", "D2(8)", "I 2 2 2", 0},
    {24, "I2(1)2(1)2(1)", "D2(9)", "I 2(1) 2(1) 2(1)", 0},
    {25, "Pmm2", "C2v(1)", "P m m 2", 0},
    {26, "Pmc2(1)", "C2v(2)", "P m c 2(1)", 0},
    {27, "Pcc2", "C2v(3)", "P c c 2", 0},
    {28, "Pma2", "C2v(4)", "P m a 2", 0},
    {29, "Pca2(1)", "C2v(5)", "P c a 2(1)", 0},
    {30, "Pnc2", "C2v(6)", "P n c 2", 0},
    {31, "Pmn2(1)", "C2v(7)", "P m n 2(1)", 0},
    {32, "Pba2", "C2v(8)", "P b a 2", 0},
    {33, "Pna2(1)", "C2v(9)", "P n a 2(1)", 0},
    {34, "Pnn2", "C2v(10)", "P n n 2", 0},
    {35, "Cmm2", "C2v(11)", "C m m 2", 0},
    {36, "Cmc2(1)", "C2v(12)", "C m c 2(1)", 0},
    {37, "Ccc2", "C2v(13)", "C c c 2", 0},
    {38, "Amm2", "C2v(14)", "A m m 2", 0},
    {39, "Abm2", "C2v(15)", "A b m 2", 0},
    {40, "Ama2", "C2v(16)", "A m a 2", 0},
    {41, "Aba2", "C2v(17)", "A b a 2", 0},
    {42, "Fmm2", "C2v(18)", "F m m 2", 0},
    {43, "Fdd2", "C2v(19)", "F d d 2", 0},
    {44, "Imm2", "C2v(20)", "I m m 2", 0},
    {45, "Iba2", "C2v(21)", "I b a 2", 0},
    {46, "Ima2", "C2v(22)", "I m a 2", 0},
    {47, "Pmmm", "D2h(1)", "P 2/m 2/m 2/m", 0},
    {48, "Pnnn", "D2h(2)", "P 2/n 2/n 2/n", 3},
    {48, "Pnnn", "D2h(2)", "P 2/n 2/n 2/n", 4},
    {49, "Pccm", "D2h(3)", "P 2/c 2/c 2/m", 0},
    {50, "Pban", "D2h(4)", "P 2/b 2/a 2/n", 3},
    {50, "Pban", "D2h(4)", "P 2/b 2/a 2/n", 4},
    {51, "Pmma", "D2h(5)", "P 2(1)/m 2/m 2/a", 0},
    {52, "Pnna", "D2h(6)", "P 2/n 2(1)/n 2/a", 0},
    {53, "Pmna", "D2h(7)", "P 2/m 2/n 2(1)/a", 0},
    {54, "Pcca", "D2h(8)", "P 2(1)/c 2/c 2/a", 0},
    {55, "Pbam", "D2h(9)", "P 2(1)/b 2(1)/a 2/m", 0},
    {56, "Pccn", "D2h(10)", "P 2(1)/c 2(1)/c 2/n", 0},
    {57, "Pbcm", "D2h(11)", "P 2/b 2(1)/c 2(1)/m", 0},
    {58, "Pnnm", "D2h(12)", "P 2(1)/n 2(1)/n 2/m", 0},
    {59, "Pmmn", "D2h(13)", "P 2(1)/m 2(1)/m 2/n", 3},
    {59, "Pmmn", "D2h(13)", "P 2(1)/m 2(1)/m 2/n", 4},
    {60, "Pbcn", "D2h(14)", "P 2(1)/b 2/c 2(1)/n", 0},
    {61, "Pbca", "D2h(15)", "P 2(1)/b 2(1)/c 2(1)/a", 0},
    {62, "Pnma", "D2h(16)", "P 2(1)/n 2(1)/m 2(1)/a", 0},
    {63, "Cmcm", "D2h(17)", "C 2/m 2/c 2(1)/m", 0},
    {64, "Cmca", "D2h(18)", "C 2/m 2/c 2(1)/a", 0},
    {65, "Cmmm", "D2h(19)", "C 2/m 2/m 2/m", 0},
    {66, "Cccm", "D2h(20)", "C 2/c 2/c 2/m", 0},
    {67, "Cmma", "D2h(21)", "C 2/m 2/m 2/a", 0},
    {68, "Ccca", "D2h(22)", "C 2/c 2/c 2/a", 3},
    {68, "Ccca", "D2h(22)", "C 2/c 2/c 2/a", 4},
    {69, "Fmmm", "D2h(23)", "F 2/m 2/m 2/m", 0},
    {70, "Fddd", "D2h(24)", "F 2/d 2/d 2/d", 3},
    {70, "Fddd", "D2h(24)", "F 2/d 2/d 2/d", 4},
    {71, "Immm", "D2h(25)", "I 2/m 2/m 2/m", 0},
    {72, "Ibam", "D2h(26)", "I 2/b 2/a 2/m", 0},
    {73, "Ibca", "D2h(27)", "I 2/b 2/c 2/a", 0},
    {74, "Imma", "D2h(28)", "I 2/m 2/m 2/a", 0},
    {75, "P4", "C4(1)", "P 4", 0},
    {76, "P4(1)", "C4(2)", "P 4(1)", 0},
    {77, "P4(2)", "C4(3)", "P 4(2)", 0},
    {78, "P4(3)", "C4(4)", "P 4(3)", 0},
    {79, "I4", "C4(5)", "I 4", 0},
    {80, "I4(1)", "C4(6)", "I 4(1)", 0},
    {81, "P-4", "S4(1)", "P -4", 0},
    {82, "I-4", "S4(2)", "I -4", 0},
    {83, "P4/m", "C4h(1)", "P 4/m", 0},
    {84, "P4(2)/m", "C4h(2)", "P 4(2)/m", 0},
    {85, "P4/n", "C4h(3)", "P 4/n", 3},
    {85, "P4/n", "C4h(3)", "P 4/n", 4},
    {86, "P4(2)/n", "C4h(4)", "P 4(2)/n", 3},
    {86, "P4(2)/n", "C4h(4)", "P 4(2)/n", 4},
    {87, "I4/m", "C4h(5)", "I 4/m", 0},
    {88, "I4(1)/a", "C4h(6)", "I 4(1)/a", 3},
    {88, "I4(1)/a", "C4h(6)", "I 4(1)/a", 4},
    {89, "P422", "D4(1)", "P 4 2 2", 0},
    {90, "P42(1)2", "D4(2)", "P 4 2(1) 2", 0},
    {91, "P4(1)22", "D4(3)", "P 4(1) 2 2", 0},
    {92, "P4(1)2(1)2", "D4(4)", "P 4(1) 2(1) 2", 0},
    {93, "P4(2)22", "D4(5)", "P 4(2) 2 2", 0},
    {94, "P4(2)2(1)2", "D4(6)", "P 4(2) 2(1) 2", 0},
    {95, "P4(3)22", "D4(7)", "P 4(3) 2 2", 0},
    {96, "P4(3)2(1)2", "D4(8)", "P 4(3) 2(1) 2", 0},
    {97, "I422", "D4(9)", "I 4 2 2", 0},
    {98, "I4(1)22", "D4(10)", "I 4(1) 2 2", 0},
    {99, "P4mm", "C4v(1)", "P 4 m m", 0},
    {100, "P4bm", "C4v(2)", "P 4 b m", 0},
    {101, "P4(2)cm", "C4v(3)", "P 4(2) c m", 0},
    {102, "P4(2)nm", "C4v(4)", "P 4(2) n m", 0},
    {103, "P4cc", "C4v(5)", "P 4 c c", 0},
    {104, "P4nc", "C4v(6)", "P 4 n c", 0},
    {105, "P4(2)mc", "C4v(7)", "P 4(2) m c", 0},
    {106, "P4(2)bc", "C4v(8)", "P 4(2) b c", 0},
    {107, "I4mm", "C4v(9)", "I 4 m m", 0},
    {108, "I4cm", "C4v(10)", "I 4 c m", 0},
    {109, "I4(1)md", "C4v(11)", "I 4(1) m d", 0},
    {110, "I4(1)cd", "C4v(12)", "I 4(1) c d", 0},
    {111, "P-42m", "D2d(1)", "P -4 2 m", 0},
    {112, "P-42c", "D2d(2)", "P -4 2 c", 0},
    {113, "P-42(1)m", "D2d(3)", "P -4 2(1) m", 0},
    {114, "P-42(1)c", "D2d(4)", "P -4 2(1) c", 0},
    {115, "P-4m2", "D2d(5)", "P -4 m 2", 0},
    {116, "P-4c2", "D2d(6)", "P -4 c 2", 0},
    {117, "P-4b2", "D2d(7)", "P -4 b 2", 0},
    {118, "P-4n2", "D2d(8)", "P -4 n 2", 0},
    {119, "I-4m2", "D2d(9)", "I -4 m 2", 0},
    {120, "I-4c2", "D2d(10)", "I -4 c 2", 0},
    {121, "I-42m", "D2d(11)", "I -4 2 m", 0},
    {122, "I-42d", "D2d(12)", "I -4 2 d", 0},
    {123, "P4/mmm", "D4h(1)", "P 4/m 2/m 2/m", 0},
    {124, "P4/mcc", "D4h(2)", "P 4/m 2/c 2/c", 0},
    {125, "P4/nbm", "D4h(3)", "P 4/n 2/b 2/m", 3},
    {125, "P4/nbm", "D4h(3)", "P 4/n 2/b 2/m", 4},
    {126, "P4/nnc", "D4h(4)", "P 4/n 2/n 2/c", 3},
    {126, "P4/nnc", "D4h(4)", "P 4/n 2/n 2/c", 4},
    {127, "P4/mbm", "D4h(5)", "P 4/m 2(1)/b m", 0},
    {128, "P4/mnc", "D4h(6)", "P 4/m 2(1)/n c", 0},
    {129, "P4/nmm", "D4h(7)", "P 4/n 2(1)/m m", 3},
    {129, "P4/nmm", "D4h(7)", "P 4/n 2(1)/m m", 4},
    {130, "P4/ncc", "D4h(8)", "P 4/n 2(1)/c c", 3},
    {130, "P4/ncc", "D4h(8)", "P 4/n 2(1)/c c", 4},
    {131, "P4(2)/mmc", "D4h(9)", "P 4(2)/m 2/m 2/c", 0},
    {132, "P4(2)/mcm", "D4h(10)", "P 4(2)/m 2/c 2/m", 0},
    {133, "P4(2)/nbc", "D4h(11)", "P 4(2)/n 2/b 2/c", 3},
    {133, "P4(2)/nbc", "D4h(11)", "P 4(2)/n 2/b 2/c", 4},
    {134, "P4(2)/nnm", "D4h(12)", "P 4(2)/n 2/n 2/m", 3},
    {134, "P4(2)/nnm", "D4h(12)", "P 4(2)/n 2/n 2/m", 4},
    {135, "P4(2)/mbc", "D4h(13)", "P 4(2)/m 2(1)/b 2/c", 0},
    {136, "P4(2)/mnm", "D4h(14)", "P 4(2)/m 2(1)/n 2/m", 0},
    {137, "P4(2)/nmc", "D4h(15)", "P 4(2)/n 2(1)/m 2/c", 3},
    {137, "P4(2)/nmc", "D4h(15)", "P 4(2)/n 2(1)/m 2/c", 4},
    {138, "P4(2)/ncm", "D4h(16)", "P 4(2)/n 2(1)/c 2/m", 3},
    {138, "P4(2)/ncm", "D4h(16)", "P 4(2)/n 2(1)/c 2/m", 4},
    {139, "I4/mmm", "D4h(17)", "I 4/m 2/m 2/m", 0},
    {140, "I4/mcm", "D4h(18)", "I 4/m 2/c 2/m", 0},
    {141, "I4(1)/amd", "D4h(19)", "I 4(1)/a 2/m 2/d", 3},
    {141, "I4(1)/amd", "D4h(19)", "I 4(1)/a 2/m 2/d", 4},
    {142, "I4(1)/acd", "D4h(20)", "I 4(1)/a 2/c 2/d", 3},
    {142, "I4(1)/acd", "D4h(20)", "I 4(1)/a 2/c 2/d", 4},
    {143, "P3", "C3(1)", "P 3", 0},
    {144, "P3(1)", "C3(2)", "P 3(1)", 0},
    {145, "P3(2)", "C3(3)", "P 3(2)", 0},
    {146, "R3", "C3(4)", "R 3", 5},
    {146, "R3", "C3(4)", "R 3", 6},
    {147, "P-3", "C3i(1)", "P -3", 0},
    {148, "R-3", "C3i(2)", "R -3", 5},
    {148, "R-3", "C3i(2)", "R -3", 6},
    {149, "P312", "D3(1)", "P 3 1 2", 0},
    {150, "P321", "D3(2)", "P 3 2 1", 0},
    {151, "P3(1)12", "D3(3)", "P 3(1) 1 2", 0},
    {152, "P3(1)21", "D3(4)", "P 3(1) 2 1", 0},
    {153, "P3(2)12", "D3(5)", "P 3(2) 1 2", 0},
    {154, "P3(2)21", "D3(6)", "P 3(2) 2 1", 0},
    {155, "R32", "D3(7)", "R 3 2", 5},
    {155, "R32", "D3(7)", "R 3 2", 6},
    {156, "P3m1", "C3v(1)", "P 3 m 1", 0},
    {157, "P31m", "C3v(2)", "P 3 1 m", 0},
    {158, "P3c1", "C3v(3)", "P 3 c 1", 0},
    {159, "P31c", "C3v(4)", "P 3 1 c", 0},
    {160, "R3m", "C3v(5)", "R 3 m", 5},
    {160, "R3m", "C3v(5)", "R 3 m", 6},
    {161, "R3c", "C3v(6)", "R 3 c", 5},
    {161, "R3c", "C3v(6)", "R 3 c", 6},
    {162, "P-31m", "D3d(1)", "P -3 1 2/m", 0},
    {163, "P-31c", "D3d(2)", "P -3 1 2/c", 0},
    {164, "P-3m1", "D3d(3)", "P -3 2/m 1", 0},
    {165, "P-3c1", "D3d(4)", "P -3 2/c 1", 0},
    {166, "R-3m", "D3d(5)", "R -3 2/m", 5},
    {166, "R-3m", "D3d(5)", "R -3 2/m", 6},
    {167, "R-3c", "D3d(6)", "R -3 2/c", 5},
    {167, "R-3c", "D3d(6)", "R -3 2/c", 6},
    {168, "P6", "C6(1)", "P 6", 0},
    {169, "P6(1)", "C6(2)", "P 6(1)", 0},
    {170, "P6(5)", "C6(3)", "P 6(5)", 0},
    {171, "P6(2)", "C6(4)", "P 6(2)", 0},
    {172, "P6(4)", "C6(5)", "P 6(4)", 0},
    {173, "P6(3)", "C6(6)", "P 6(3)", 0},
    {174, "P-6", "C3h(1)", "P -6", 0},
    {175, "P6/m", "C6h(1)", "P 6/m", 0},
    {176, "P6(3)/m", "C6h(2)", "P 6(3)/m", 0},
    {177, "P622", "D6(1)", "P 6 2 2", 0},
    {178, "P6(1)22", "D6(2)", "P 6(1) 2 2", 0},
    {179, "P6(5)22", "D6(3)", "P 6(5) 2 2", 0},
    {180, "P6(2)22", "D6(4)", "P 6(2) 2 2", 0},
    {181, "P6(4)22", "D6(5)", "P 6(4) 2 2", 0},
    {182, "P6(3)22", "D6(6)", "P 6(3) 2 2", 0},
    {183, "P6mm", "C6v(1)", "P 6 m m", 0},
    {184, "P6cc", "C6v(2)", "P 6 c c", 0},
    {185, "P6(3)cm", "C6v(3)", "P 6(3) c m", 0},
    {186, "P6(3)mc", "C6v(4)", "P 6(3) m c", 0},
    {187, "P-6m2", "D3h(1)", "P -6 m 2", 0},
    {188, "P-6c2", "D3h(2)", "P -6 c 2", 0},
    {189, "P-62m", "D3h(3)", "P -6 2 m", 0},
    {190, "P-62c", "D3h(4)", "P -6 2 c", 0},
    {191, "P6/mmm", "D6h(1)", "P 6/m 2/m 2/m", 0},
    {192, "P6/mcc", "D6h(2)", "P 6/m 2/c 2/c", 0},
    {193, "P6(3)/mcm", "D6h(3)", "P 6(3)/m 2/c 2/m", 0},
    {194, "P6(3)/mmc", "D6h(4)", "P 6(3)/m 2/m 2/c", 0},
    {195, "P23", "T(1)", "P 2 3", 0},
    {196, "F23", "T(2)", "F 2 3", 0},
    {197, "I23", "T(3)", "I 2 3", 0},
    {198, "P2(1)3", "T(4)", "P 2(1) 3", 0},
    {199, "I2(1)3", "T(5)", "I 2(1) 3", 0},
    {200, "Pm3", "Th(1)", "P 2/m -3", 0},
    {201, "Pn3", "Th(2)", "P 2/n -3", 3},
    {201, "Pn3", "Th(2)", "P 2/n -3", 4},
    {202, "Fm3", "Th(3)", "F 2/m -3", 0},
    {203, "Fd3", "Th(4)", "F 2/d -3", 3},
    {203, "Fd3", "Th(4)", "F 2/d -3", 4},
    {204, "Im3", "Th(5)", "I 2/m -3", 0},
    {205, "Pa3", "Th(6)", "P 2(1)/a -3", 0},
    {206, "Ia3", "Th(7)", "I 2(1)/a -3", 0},
    {207, "P432", "O(1)", "P 4 3 2", 0},
    {208, "P4(2)32", "O(2)", "P 4(2) 3 2", 0},
    {209, "F432", "O(3)", "F 4 3 2", 0},
    {210, "F4(1)32", "O(4)", "F 4(1) 3 2", 0},
    {211, "I432", "O(5)", "I 4 3 2", 0},
    {212, "P4(3)32", "O(6)", "P 4(3) 3 2", 0},
    {213, "P4(1)32", "O(7)", "P 4(1) 3 2", 0},
    {214, "I4(1)32", "O(8)", "I 4(1) 3 2", 0},
    {215, "P-43m", "Td(1)", "P -4 3 m", 0},
    {216, "F-43m", "Td(2)", "F -4 3 m", 0},
    {217, "I-43m", "Td(3)", "I -4 3 m", 0},
    {218, "P-43n", "Td(4)", "P -4 3 n", 0},
    {219, "F-43c", "Td(5)", "F -4 3 c", 0},
    {220, "I-43d", "Td(6)", "I -4 3 d", 0},
    {221, "Pm3m", "Oh(1)", "P 4/m -3 2/m", 0},
    {222, "Pn3n", "Oh(2)", "P 4/n -3 2/n", 3},
    {222, "Pn3n", "Oh(2)", "P 4/n -3 2/n", 4},
    {223, "Pm3n", "Oh(3)", "P 4(2)/m -3 2/n", 0},
    {224, "Pn3m", "Oh(4)", "P 4(2)/n -3 2/m", 3},
    {224, "Pn3m", "Oh(4)", "P 4(2)/n -3 2/m", 4},
    {225, "Fm3m", "Oh(5)", "F 4/m -3 2/m", 0},
    {226, "Fm3c", "Oh(6)", "F 4/m -3 2/c", 0},
    {227, "Fd3m", "Oh(7)", "F 4(1)/d -3 2/m", 3},
    {227, "Fd3m", "Oh(7)", "F 4(1)/d -3 2/m", 4},
    {228, "Fd3c", "Oh(8)", "F 4(1)/d -3 2/c", 3},
    {228, "Fd3c", "Oh(8)", "F 4(1)/d -3 2/c", 4},
    {229, "Im3m", "Oh(9)", "I 4/m -3 2/m", 0},
    {230, "Ia3d", "Oh(10)", "I 4(1)/a -3 2/d", 0},
    {-1, "", "", "", 0},
}};

// The scan in chooseSpaceGroupRow() stops at number -1 and not at the array's size, so the end row
// must stay last. Adding or removing a row means changing the array size and this index together.
static_assert(kTable[284].number == -1, "284 rows and the end row");

// The non-blank characters of text, appended to out.
void appendCompact(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (!isSpace(c)) out.push_back(c);
    }
}

// True when text equals symbol without its blanks (and, with dropParentheses, without its
// parentheses), letters compared without case; the lookup runs over the whole table, so the
// compact symbol is compared as it is read, never built.
bool equalsCompactNoCase(std::string_view text, std::string_view symbol, bool dropParentheses) noexcept {
    // i counts the characters of text matched so far, while the loop steps over blanks, and over
    // parentheses if asked: "p21/c" equals "P2(1)/c" when they are dropped.
    std::size_t i = 0;
    for (const char c : symbol) {
        if (isSpace(c) || (dropParentheses && (c == '(' || c == ')'))) continue;
        if (i == text.size() || toLower(text[i]) != toLower(c)) return false;
        ++i;
    }
    // Text left over after the symbol has ended is a mismatch, so "P21/c1" does not pass for
    // "P2(1)/c".
    return i == text.size();
}

// True when text equals symbol without its parentheses, case and blanks counting.
bool equalsWithoutParentheses(std::string_view text, std::string_view symbol) noexcept {
    // Since blanks count, "P 1 21 1" equals "P 1 2(1) 1" but "P 1 2 1 1" does not: without
    // parentheses the blanks are what tells a screw axis from two separate positions.
    std::size_t i = 0;
    for (const char c : symbol) {
        if (c == '(' || c == ')') continue;
        if (i == text.size() || text[i] != c) return false;
        ++i;
    }
    return i == text.size();
}

// True when text is the decimal digits of number (no sign, no leading zero).
bool equalsNumber(std::string_view text, int number) noexcept {
    // Twelve characters hold any 32-bit int with its sign, so the conversion has room for each row
    // number.
    std::array<char, 12> digits;
    const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    // "014" does not equal 14.
    return text == std::string_view(digits.data(), static_cast<std::size_t>(r.ptr - digits.data()));
}

// What the name says of the origin: no mark, the inversion centre ("i" or ":2"), or the other
// origin ("-i" or ":1").
enum class OriginMark { none, inversion, other };

// Current notation writes the bar of the cubic 3 ("Fd-3m", "Pm-3"); the table's short symbols
// of the cubic groups have none. The compact name with every "-3" made "3", or empty when it
// has no "-3".
std::string withoutCubicBar(std::string_view compact) {
    std::string out;
    // Tells a name that had a bar from one that did not. The empty result lets the caller leave
    // out the second comparison.
    bool changed = false;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        // The digit after the minus is tested so that "P-43m" keeps its sign, which the table's
        // short symbols do have.
        if (compact[i] == '-' && i + 1 < compact.size() && compact[i + 1] == '3') {
            changed = true;
            continue;
        }
        out.push_back(compact[i]);
    }
    return changed ? out : std::string{};
}

// Lets the length tests compare squares and leave out the square root.
double squaredLength(const Vec3& v) noexcept { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The cosine of the angle between u and v, kept within [-1, 1], so that rounding of parallel
// vectors never gives a non-number.
double cosineBetween(const Vec3& u, const Vec3& v, double lengthU, double lengthV) noexcept {
    double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lengthU * lengthV);
    // Rounding can put the quotient just above 1 for parallel vectors, where the arccosine has no
    // value. A quotient that is not a number fails both tests and is returned as it is.
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    return cosine;
}

// The angle between u and v in degrees.
double angleBetween(const Vec3& u, const Vec3& v, double lengthU, double lengthV) noexcept {
    return angleOfCosine(cosineBetween(u, v, lengthU, lengthV));
}

// Every cell vector at least 0.001 angstrom long (and a number).
bool hasCellLengths(const Vec3& axisA, const Vec3& axisB, const Vec3& axisC) noexcept {
    // The bound is the square of 0.001. A component that is not a number makes the comparison
    // false, so such a cell counts as having no lengths.
    return squaredLength(axisA) >= 1e-6 && squaredLength(axisB) >= 1e-6 && squaredLength(axisC) >= 1e-6;
}

// isRightAngle(angleBetween(u, v, |u|, |v|)).
bool isRightAngleBetween(const Vec3& u, const Vec3& v) noexcept {
    // Goes through the cosine, so that most calls need no arccosine. Both vectors must have a
    // length above zero; chooseSpaceGroupRow() checks that before it calls.
    return isRightAngleCosine(cosineBetween(u, v, std::sqrt(squaredLength(u)), std::sqrt(squaredLength(v))));
}

void writeError(const std::string& text) { platform::writeStandardError(text.c_str()); }

}  // namespace

// The span includes the end row with number -1 and the row of unknown symmetry, so a caller that
// walks it has to expect both.
std::span<const SpaceGroupRow> spaceGroupTable() noexcept { return kTable; }

// The tolerance grows with the values: two lengths near 5 may differ by 0.0007 * 5 * 11 = 0.0385,
// two near 10 by about 0.147. It is scaled by x alone, so the order of the arguments matters
// slightly, and x is meant to be positive.
bool nearlyEqual(double x, double y) noexcept { return std::fabs(x - y) <= 0.0007 * x * (1.0 + std::fabs(x) + std::fabs(y)); }

// Both bounds are exclusive. The result decides which axis of a monoclinic cell is the unique one.
bool isRightAngle(double angle) noexcept { return angle > 89.99 && angle < 90.01; }

// The factor is 180 / pi, which turns radians into degrees. The cosine has to lie in [-1, 1], as
// cosineBetween() returns it.
double angleOfCosine(double cosine) noexcept { return portable::acos(cosine) * 57.29577951308232; }

bool isRightAngleCosine(double cosine) noexcept {
    // The angle is within 0.01 degrees of 90 when |cosine| < sin(0.01 degrees) = 1.74532924e-4.
    // Clearly inside or outside (by a relative 6e-7, far more than the arccosine's error) the
    // cosine decides; near the bound, and for a non-number, the angle does.
    const double magnitude = std::fabs(cosine);
    // An angle of 90.005 degrees has a cosine of about 8.7e-5 in size and is accepted here; 90.02
    // degrees gives about 3.5e-4 and is refused by the next line.
    if (magnitude < 1.7453282e-4) return true;
    if (magnitude > 1.7453302e-4) return false;
    return isRightAngle(angleOfCosine(cosine));
}

// Works back from the three vectors to lengths and angles, whatever way the cell is turned in
// space. The squares are checked before any division, so the angles are not computed for a vector
// without length.
std::optional<CellShape> cellShape(const Vec3& axisA, const Vec3& axisB, const Vec3& axisC) noexcept {
    const double a2 = squaredLength(axisA);
    const double b2 = squaredLength(axisB);
    const double c2 = squaredLength(axisC);
    if (!(a2 >= 1e-6) || !(b2 >= 1e-6) || !(c2 >= 1e-6)) return std::nullopt;  // also a length that is not a number
    CellShape s;
    s.a = std::sqrt(a2);
    s.b = std::sqrt(b2);
    s.c = std::sqrt(c2);
    // Each angle lies between the two axes it is not named after: alpha between b and c, beta
    // between a and c, gamma between a and b.
    s.alpha = angleBetween(axisB, axisC, s.b, s.c);
    s.beta = angleBetween(axisA, axisC, s.a, s.c);
    s.gamma = angleBetween(axisA, axisB, s.a, s.b);
    return s;
}

bool isRhombohedral(const CellShape& s) noexcept {
    // All three pairs are tested because near equality does not carry over: a may be close to b
    // and b close to c while a and c are too far apart. A hexagonal cell fails on its angles,
    // since 120 against 90 allows a difference of about 17.7, not 30.
    return nearlyEqual(s.a, s.b) && nearlyEqual(s.a, s.c) && nearlyEqual(s.b, s.c) && nearlyEqual(s.gamma, s.alpha) &&
           nearlyEqual(s.gamma, s.beta) && nearlyEqual(s.alpha, s.beta);
}

namespace {
// The cosine of an angle in degrees, right angles exactly 0: an angle of 90 (the most common)
// is 0 without the cosine, which the bound below would make 0 anyway.
double cellCosine(double degrees) noexcept {
    if (degrees == 90.0) return 0.0;
    const double value = portable::cos(degrees * kRadiansPerDegree);
    // A square below 1e-10 means a cosine below 1e-5, an angle within about 0.0006 degrees of 90.
    // Setting it to 0 keeps tiny stray components out of the vectors of a right-angled cell.
    return value * value < 1e-10 ? 0.0 : value;
}
}  // namespace

// Places c along z and b in the yz plane, then solves for a. With a = b = 10, alpha = beta = 90
// and gamma = 120 this gives b = (0, 10, 0) and a = (8.66, -5, 0). The return value is 0 on every
// path and carries no information.
int cellVectors(double a, double b, double c, double alpha, double beta, double gamma, Vec3& axisA, Vec3& axisB,
                Vec3& axisC) noexcept {
    const auto cosine = cellCosine;
    const double cosAlpha = cosine(alpha);
    const double cosBeta = cosine(beta);
    const double cosGamma = cosine(gamma);
    const double sinSquared = 1.0 - cosAlpha * cosAlpha;
    // Rounding could leave the square slightly below zero when alpha is near 0 or 180; the test
    // gives 0 then instead of a non-number.
    const double sinAlpha = sinSquared > 0.0 ? std::sqrt(sinSquared) : 0.0;

    axisC = {0.0, 0.0, c};
    axisB = {0.0, b * sinAlpha, b * cosAlpha};
    // The projection of a on c is a cos(beta), and c lies along z, so this is the z component.
    const double az = a * cosBeta;
    // From the dot product of a and b, which is a b cos(gamma) = ay by + az bz, since b has no x
    // component.
    const double ay = (a * b * cosGamma - az * axisB[2]) / axisB[1];
    // The x component takes what is left of the length a. The positive root makes the three
    // vectors right-handed.
    axisA = {std::sqrt(a * a - ay * ay - az * az), ay, az};
    return 0;
}

// Remembers the latest cell alone: a call with the same six numbers copies the stored vectors, and
// any other call replaces them.
void CellVectorsMemo::vectors(double a, double b, double c, double alpha, double beta, double gamma, Vec3& axisA,
                              Vec3& axisB, Vec3& axisC) noexcept {
    // Comparing bit patterns makes a hit mean exactly the same input. A value that is not a number
    // equals itself this way, which it would not as a double, and 0.0 and -0.0 count as different.
    const std::array<std::uint64_t, 6> key = {std::bit_cast<std::uint64_t>(a),     std::bit_cast<std::uint64_t>(b),
                                              std::bit_cast<std::uint64_t>(c),     std::bit_cast<std::uint64_t>(alpha),
                                              std::bit_cast<std::uint64_t>(beta),  std::bit_cast<std::uint64_t>(gamma)};
    // valid_ is tested first because before the first calculation key_ describes no stored result,
    // even if its bits happen to match.
    if (!valid_ || key != key_) {
        cellVectors(a, b, c, alpha, beta, gamma, a_, b_, c_);
        key_ = key;
        valid_ = true;
    }
    axisA = a_;
    axisB = b_;
    axisC = c_;
}

// The same cell as cellVectors() makes, turned differently: a lies along x and b in the xy plane.
// With a = b = 10, c = 15 and gamma = 120, the other angles right, b is (-5, 8.66, 0) and c is (0,
// 0, 15). Do not mix vectors from the two functions in one structure.
void cellVectorsAlongA(double a, double b, double c, double alpha, double beta, double gamma, Vec3& axisA,
                       Vec3& axisB, Vec3& axisC) noexcept {
    const auto cosine = cellCosine;
    const double cosAlpha = cosine(alpha);
    const double cosBeta = cosine(beta);
    const double cosGamma = cosine(gamma);
    const double sinSquared = 1.0 - cosGamma * cosGamma;
    const double sinGamma = sinSquared > 0.0 ? std::sqrt(sinSquared) : 0.0;

    axisA = {a, 0.0, 0.0};
    axisB = {b * cosGamma, b * sinGamma, 0.0};
    // The y component of a unit vector along c, from its dot product with b. When sin(gamma) is 0,
    // a and b are parallel and the component is set to 0 instead of dividing.
    const double cy = sinGamma > 0.0 ? (cosAlpha - cosBeta * cosGamma) / sinGamma : 0.0;
    // What remains of the unit length for z. Angles that cannot meet in a cell make it negative,
    // and z is then 0, so c comes out flat in the xy plane.
    const double zSquared = 1.0 - cosBeta * cosBeta - cy * cy;
    axisC = {c * cosBeta, c * cy, zSquared > 0.0 ? c * std::sqrt(zSquared) : 0.0};
}

// The plain form of the lookup: it chooses the row anew on each call and writes the message at
// once. A message can come with a row, as a warning, or without one, as an error.
std::optional<SpaceGroupRow> findSpaceGroup(std::string_view name, const Vec3& axisA, const Vec3& axisB,
                                            const Vec3& axisC) {
    SpaceGroupChoice choice = chooseSpaceGroupRow(name, axisA, axisB, axisC);
    if (!choice.message.empty()) writeError(choice.message);
    return choice.row;
}

std::optional<SpaceGroupRow> SpaceGroupMemo::find(std::string_view name, const Vec3& axisA, const Vec3& axisB,
                                                  const Vec3& axisC) {
    // The nine components as bit patterns, three for each axis, for the same exact comparison as
    // in CellVectorsMemo.
    std::array<std::uint64_t, 9> axes{};
    for (std::size_t k = 0; k < 3; ++k) {
        axes[k] = std::bit_cast<std::uint64_t>(axisA[k]);
        axes[3 + k] = std::bit_cast<std::uint64_t>(axisB[k]);
        axes[6 + k] = std::bit_cast<std::uint64_t>(axisC[k]);
    }
    // The name is compared as it was written, so another spelling of the same group is looked up
    // again.
    if (!valid_ || axes != axes_ || name != name_) {
        choice_ = chooseSpaceGroupRow(name, axisA, axisB, axisC);
        name_.assign(name);
        axes_ = axes;
        valid_ = true;
    }
    // Stands outside the test above so that a remembered result repeats its message: each call
    // writes what findSpaceGroup() would write for the same input.
    if (!choice_.message.empty()) writeError(choice_.message);
    return choice_.row;
}

// Works in three steps: take the marks off the name, find the first table row it fits, then choose
// among the rows of that group by the cell or the origin mark. An unknown name gives no row and no
// message; an unusable cell gives no row but a message.
SpaceGroupChoice chooseSpaceGroupRow(std::string_view name, const Vec3& axisA, const Vec3& axisB,
                                     const Vec3& axisC) {
    std::string compact;
    // The limit of 38 counts the characters of the name as given, blanks included, before they are
    // taken out.
    appendCompact(compact, name.substr(0, name.size() < 38 ? name.size() : 38));

    // The marks are removed from the end inwards, so the order of these steps matters: the
    // question mark first, then a colon choice, then "i" or "-i", then "r".
    if (!compact.empty() && compact.back() == '?') compact.pop_back();
    OriginMark origin = OriginMark::none;
    // The extended symbols' choice: ":1" and ":2" are the origin marks "-i" and "i"; ":H" and
    // ":R" name the axes, which the cell chooses as it does for the axis mark "r".
    if (compact.size() >= 2 && compact[compact.size() - 2] == ':') {
        // Upper or lower case is accepted after the colon, while the marks "i" and "r" below must
        // be lower case. Any other letter or digit leaves the name as it is.
        const char choice = toUpper(compact.back());
        if (choice == '1' || choice == '2' || choice == 'H' || choice == 'R') {
            compact.resize(compact.size() - 2);
            if (choice == '1') origin = OriginMark::other;
            if (choice == '2') origin = OriginMark::inversion;
        }
    }
    // Skipped when ":1" or ":2" has already set the origin. For "Fd3m -i" the compact name is
    // "Fd3m-i": the "i" goes first, and the minus before it then turns the mark into the other
    // origin.
    if (origin == OriginMark::none && !compact.empty() && compact.back() == 'i') {
        compact.pop_back();
        origin = OriginMark::inversion;
        if (!compact.empty() && compact.back() == '-') {
            compact.pop_back();
            origin = OriginMark::other;
        }
    }
    // The mark is dropped without being remembered: "R3 r" is looked up as "R3", and the shape of
    // the cell decides between the two kinds of axes.
    if (!compact.empty() && compact.back() == 'r') compact.pop_back();

    const std::string_view trimmed = trim(name);
    // Empty when the name has no "-3". It is compared with the cubic rows alone, since in the
    // trigonal groups "P-3" and "P3" are different.
    const std::string cubic = withoutCubicBar(compact);

    std::size_t h = 0;
    bool byShortForm = false;
    bool found = false;
    // The first matching row ends the scan, and h keeps its place. For a number or a name shared
    // within a group that is the group's first row, from which the steps below count forward.
    for (; kTable[h].number != -1; ++h) {
        const SpaceGroupRow& row = kTable[h];
        // "14", "P2(1)/c", "p21/c" and "C2h(5)" all match here. The number, the short symbol and
        // the Schoenflies symbol can leave the setting open, which byShortForm records.
        if (equalsNumber(compact, row.number) || equalsCompactNoCase(compact, row.shortSymbol, false) ||
            equalsCompactNoCase(compact, row.shortSymbol, true) || equalsCompactNoCase(compact, row.schoenflies, false) ||
            (row.number >= 195 && !cubic.empty() &&
             (equalsCompactNoCase(cubic, row.shortSymbol, false) || equalsCompactNoCase(cubic, row.shortSymbol, true)))) {
            // A short symbol names its setting's standard cell ("P21/a" is P 1 21/a 1): the
            // unique-axis-a rows are reached only through the cell.
            if (row.setting == kUniqueAxisA) continue;
            byShortForm = true;
            found = true;
            break;
        }
        // Two spellings of the full symbol: the compact one must have its parentheses, while the
        // one without them must have its blanks where the table has them.
        if (equalsCompactNoCase(compact, row.fullSymbol, false) ||
            (!name.empty() && equalsWithoutParentheses(trimmed, row.fullSymbol))) {
            found = true;
            break;
        }
    }
    if (!found) return {};

    const int setting = kTable[h].setting;
    // A full symbol settles the unique axis by itself, so no cell is needed. The two origins of a
    // group, and its two kinds of rhombohedral axes, share one full symbol, so those rows go on to
    // the choice below.
    if (!byShortForm && setting != kOriginInversion && setting != kHexagonalAxes) return {kTable[h], {}};

    // Applies to each row reached by a short form, even when its group has a single setting:
    // without a usable cell such a name gives no row.
    if (!hasCellLengths(axisA, axisB, axisC)) {
        return {std::nullopt, cat("Unable to determine space group setting for '", name, "'.\n")};
    }

    std::string message;
    // Each case moves h to a neighbour, which relies on the table's order: unique axis c, then b,
    // then perhaps a; the inversion origin, then the other; hexagonal axes, then rhombohedral.
    // Rows with other settings are returned as found, such as "P2(1)/c", which matches the
    // unique-axis-b row directly.
    switch (setting) {
        case kUniqueAxisC:
            // Name "14" with beta = 100 and the other angles right: gamma is right and beta is
            // not, so h moves one row on to "P 1 2(1)/c 1". If gamma is not right, the unique axis
            // is c and the row stays.
            if (isRightAngleBetween(axisA, axisB)) {      // gamma
                if (!isRightAngleBetween(axisA, axisC)) {  // beta
                    ++h;
                } else if (kTable[h + 2].setting == kUniqueAxisA) {
                    h += 2;
                }
            }
            break;
        case kHexagonalAxes:
            // The shape exists whenever the length check above has passed, since both use the same
            // bound; the test keeps the access valid all the same.
            if (const std::optional<CellShape> shape = cellShape(axisA, axisB, axisC); shape && isRhombohedral(*shape)) ++h;
            break;
        case kOriginInversion:
            if (origin == OriginMark::none) {
                // The message comes with the row and does not stop the lookup. Either origin mark
                // in the name avoids it.
                message = "WARNING: assuming space group has the inversion operator\n";
            } else if (origin == OriginMark::other) {
                ++h;
            }
            break;
        default:
            break;
    }
    return {kTable[h], std::move(message)};
}

// Adds the marks that chooseSpaceGroupRow() takes off again, so a label with " i" or " -i" leads
// back to its own row. A label with " r" does so when the cell given with it is rhombohedral.
// Unique-axis rows need no mark, as their full symbols differ.
std::string spaceGroupLabel(const SpaceGroupRow& row) {
    std::string label(row.fullSymbol);
    if (row.setting == kOriginInversion) label += " i";
    else if (row.setting == kOriginOther) label += " -i";
    else if (row.setting == kRhombohedralAxes) label += " r";
    return label;
}

}  // namespace qx
