// The two 16-colour stone pictures of the name panel, as XPM: 17 x 17, yellow around the stone.
#pragma once

// Holds two constant images as string arrays: the first string gives width, height, colour count
// and characters per pixel, three more map letters to colours, and 17 pixel rows follow. A reader
// relies on those counts, so resizing or recolouring must keep them in step.
inline const char* const BlackStonePicture[] = {
    "17 17 3 1", "y c #FFFF00", "k c #000000", "w c #FFFFFF",
    "yyyyykkkkkkkyyyyy", "yyyykkkkkkkkkyyyy", "yykkkkwkkkkkkkkyy", "yykkwwkkkkkkkkkyy",
    "ykkwwkkkkkkkkkkky", "kkkwkkkkkkkkkkkkk", "kkwkkkkkkkkkkkkkk", "kkwkkkkkkkkkkkkkk",
    "kkwkkkkkkkkkkkkkk", "kkwkkkkkkkkkkkkkk", "kkwkkkkkkkkkkkkkk", "kkkkkkkkkkkkkkkkk",
    "ykkkkkkkkkkkkkkky", "yykkkkkkkkkkkkkyy", "yykkkkkkkkkkkkkyy", "yyyykkkkkkkkkyyyy",
    "yyyyykkkkkkkyyyyy",
};
// Here k draws only the outline; in the black picture it fills the stone and w is the highlight.
inline const char* const WhiteStonePicture[] = {
    "17 17 3 1", "y c #FFFF00", "k c #000000", "w c #FFFFFF",
    "yyyyykkkkkkkyyyyy", "yyyykkwwwwwkkyyyy", "yykkwwwwwwwwwkkyy", "yykwwwwwwwwwwwkyy",
    "ykwwwwwwwwwwwwwky", "kkwwwwwwwwwwwwwkk", "kwwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwwk",
    "kwwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwwk", "kkwwwwwwwwwwwwwkk",
    "ykwwwwwwwwwwwwwky", "yykwwwwwwwwwwwkyy", "yykkwwwwwwwwwkkyy", "yyyykkwwwwwkkyyyy",
    "yyyyykkkkkkkyyyyy",
};
