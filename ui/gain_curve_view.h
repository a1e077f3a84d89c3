// The gain curves of a block size as the user sees them: builds the curves
// (dsp), tells of a failed curve allocation in a "Marnivo: Memory Error" box,
// then writes the block's two latency figures into labels 1029 and 1037 of
// MainWindow (when it exists), in that order.
//
// User-interface thread, only while no block can be in the transform (before
// the engine is built, or after StopEngine): the curves are replaced.
#pragma once

void RebuildGainCurves(int blockSamples);
