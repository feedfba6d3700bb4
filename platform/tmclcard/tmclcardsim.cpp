// Serves a simulated controller card until stopped, for running the control
// program without the instrument:
//   RAMAN_TMCL_CARD_PORT=<the port printed> orvex
#include "simulatedtmclcard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SimulatedTmclCard card;
    // The wheel of the built-in hardware description.
    card.setFilterWheel(51200, {3.0, 100.0, 1.0, 0.6, 0.0});
    if (!card.plugIn()) {
        std::fputs("cannot open a pseudo-terminal\n", stderr);
        return 1;
    }
    std::printf("RAMAN_TMCL_CARD_PORT=%s\n", qPrintable(card.portName()));
    std::fflush(stdout);
    return app.exec();
}
