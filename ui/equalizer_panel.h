// The equalizer panel of the main window: thirty band sliders (fifteen per
// channel, 25 Hz to 16 kHz), the channel link, the reset, the preamp slider
// and the read-outs of the band last moved.
//
// Laws: band gain = 10^((50 - position) * 0.025), 0.5 dB per position, unity
// at the centre 50; a page step scales the gain by 10^(+-0.125) per
// notification. preampFactor = PreampPosition * 0.01. Factors are computed in
// double precision and stored as 32-bit floats.
//
// Codes: page steps scale the gain, a drag (TB_THUMBTRACK) sets it from the
// thumb; line steps and Home/End set it from the thumb's new position as a
// drag does (the gains follow the thumbs); TB_THUMBPOSITION and TB_ENDTRACK
// change nothing on a band. On the preamp, TB_TOP, TB_BOTTOM and
// TB_THUMBPOSITION set PreampPosition from the thumb; TB_ENDTRACK changes
// nothing.
//
// Threads: user-interface thread only. The handlers write the gain curves and
// the preamp factor that the capture worker reads without a lock
// (SharedFloat entries).
#pragma once

#include "platform/win_types.h"

// The band trackbars in slot order: index i drives BandGainTable slot i + 1;
// even indices are LEFT sliders, odd ones RIGHT; index i is band i / 2 + 1.
// Allocated by InitEqualizerPanel, released at shutdown; null otherwise.
extern HWND* SliderTable;
// 1 while check box 1040 is ticked: a band move applies to both channels.
extern int LinkChannels;
// The preamp slider's position in percent, 0 to 200; 100 at start.
extern int PreampPosition;
constexpr int BandRangeMax = 100;
constexpr int BandPageSize = 5;
constexpr int SliderCount = 30;

// The START/STOP images and the logo, loaded once by InitEqualizerPanel.
extern HICON PlayIcon;
extern HICON StopIcon;
extern HBITMAP LogoBitmap;

// One-time set-up at the first activation (MainWindow already set): the
// tables, the band sliders, BuildGainCurve(16384), BuildEngine(window, 16384),
// the start texts and the images. Returns 1; 0 when the tables could not be
// allocated (the user has been told, nothing is left allocated, no engine).
int InitEqualizerPanel(HWND window);
// WM_VSCROLL from a band slider. Returns 0.
LRESULT OnBandScroll(HWND window, WORD code, WORD thumbPosition, HWND source);
// WM_HSCROLL; acts only when the source is the preamp trackbar 1064. Returns 0.
LRESULT OnPreampScroll(HWND window, WORD code, WORD thumbPosition, HWND source);
// Command 1015: all thumbs to 50, slots 1 to 30 to 1.0, curves rebuilt.
void ResetBands();
// Command 1040.
void ToggleLinkChannels();
// Writes PreampPosition * 0.01 into the current playback device, if any: after
// an engine rebuild the new device plays with the factor the slider shows.
void ApplyPreampFactor();
// Shutdown step: releases BandFrequencyTable, BinBoundaryTable, SliderTable
// and BandGainTable, in this order, and nulls them. Safe to call again.
void ReleaseEqualizerTables();
// LinkChannels 0, PreampPosition 100 (between test runs).
void ResetEqualizerPanelState();
