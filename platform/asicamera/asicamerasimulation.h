#pragma once

#include "calibration.h"

#include <QVector>

#include <functional>

// Switches and probes of the simulated ASI cameras. Without a call of
// setCameraPresent (or RAMAN_SIMULATED_INSTRUMENT=1 in the environment) the
// library reports no camera.
namespace AsiSimulation {

// The two simulated cameras, in the order the library counts them.
enum Camera { SpectralCamera = 0, ImagingCamera = 1 };

enum class Fault {
    OpenFails,        // ASIOpenCamera returns an error
    InitFails,        // ASIInitCamera returns an error
    PropertyFails,    // ASIGetCameraProperty returns an error
    ExposureFails,    // a finished exposure reports ASI_EXP_FAILED
    ExposureEndless,  // an exposure never finishes
    VideoReadFails,   // ASIGetVideoData returns an error at once
    VideoTimesOut,    // no frame comes: ASIGetVideoData waits its full time, then times out
    SetControlFails,  // ASISetControlValue returns an error
    StopVideoFails,   // ASIStopVideoCapture returns an error (capture keeps running)
    CallsHang         // every call on the camera waits while the fault is active: its thread stalls
};

// What the spectrometer shows the cameras; the simulated card or a test sets it.
struct Scene
{
    bool lampSlideIn = false;       // the calibration lamp's slide blocks the specimen's light
    bool calibrationLampOn = false;
    bool specimenLampOn = false;
    double filterDensity = 0.0;     // neutral density in the laser beam

    bool operator==(const Scene &other) const
    {
        return lampSlideIn == other.lampSlideIn && calibrationLampOn == other.calibrationLampOn
               && specimenLampOn == other.specimenLampOn && filterDensity == other.filterDensity;
    }
};

// Plugs a camera in or pulls it out; a pulled camera fails every call.
void setCameraPresent(Camera camera, bool present);
void setFault(Camera camera, Fault fault, bool active);
// Both cameras absent, no faults, default controls, default scene.
void reset();

// The same scene set again changes nothing: the frames rendered for it stay.
void setScene(const Scene &scene);
Scene scene();

// One ASIGetVideoData call: the wait it was given and what it returned
// (-1 while it runs).
struct VideoDataCall
{
    int waitMs;
    int result;
};

// Called inside every frame read before the frame is copied out (exposure
// data: as the read begins; a video frame: once it is due); runs on the
// reading thread. An exposure's frame holds what the sensor saw until its
// integration ended, whatever happens to the scene in the hook.
void setFrameReadHook(Camera camera, std::function<void()> hook);

// Probes for tests.
long controlValue(Camera camera, int controlType);
bool controlAuto(Camera camera, int controlType);
QVector<VideoDataCall> videoReads(Camera camera);
int videoStarts(Camera camera);
int videoStops(Camera camera);
int exposureStarts(Camera camera);
bool isOpen(Camera camera);
// The camera streams video, or integrates an exposure whose time has not
// passed: the laser light reaches its sensor.
bool isCapturingVideo(Camera camera);
bool isIntegrating(Camera camera);

// The truth behind the spectral frames.
CalibrationParameters dispersion();  // column -> nm on the full chip
double laserWavelength();            // nm
QVector<double> mineralShifts();     // Raman lines of the specimen, 1/cm
int spectralBandCentreRow();

} // namespace AsiSimulation
