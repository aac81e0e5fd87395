#pragma once
// The number of GDI objects this process holds. GetGuiResources reads 0
// under Wine, so this counts the used entries of the GDI handle table that
// the process environment block points to, and falls back to
// GetGuiResources where that table is absent.
int CountGdiObjects();
