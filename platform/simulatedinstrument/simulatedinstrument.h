#pragma once

class SimulatedTmclCard;

// Runs the instrument without hardware until the process ends: a simulated
// controller card with the wheel of the built-in hardware description,
// listed as the only serial port, and both simulated cameras, whose scene
// follows the card's lamps, lamp slide and filter wheel. Needs a running
// event loop on the calling (GUI) thread. Later calls return the same card,
// whose fault switches stay open to the caller.
SimulatedTmclCard &startSimulatedInstrument();
