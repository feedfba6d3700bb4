// The simulated camera library: two cameras with their controls, regions,
// exposures that take real time, video streams and injectable faults.
#include "asicamera.h"

#include "asicamerasimulation.h"
#include "automaticcontrols.h"
#include "simulatedframes.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace AsiSimulation;
using Clock = std::chrono::steady_clock;

namespace {

// Sizes the cameras array; each Camera value indexes it directly.
constexpr int cameraCount = 2;
// One flag per Fault, which holds only while CallsHang stays the last enumerator.
constexpr int faultCount = int(Fault::CallsHang) + 1;
constexpr double ambientTemperature = 20.0;
// The time over which the gap to equilibrium shrinks by a factor of e.
constexpr double coolingTimeConstant = 2.0; // seconds
// With ambient at 20 this puts the cooler's floor at -20 degrees, whatever the target.
constexpr double maximumCooling = 40.0;     // degrees below ambient

// One camera control: min and max bound every write, initial is the reported default, and value
// and isAuto are its current state.
struct Control
{
    int type;
    const char *name;
    long min;
    long max;
    long initial;
    bool autoSupported;
    bool writable;
    long value;
    bool isAuto;
};

// Builds a fresh control list with every value at its default. The imaging camera gets WB_R and
// WB_B inserted after Gamma, so control indices differ between the two cameras. The spectral
// camera gets the cooler controls appended. Temperature is in tenths of a degree, so 200 means
// 20.0.
std::vector<Control> controlsOf(Camera camera)
{
    std::vector<Control> list = {
        {ASI_GAIN, "Gain", 0, 300, 0, true, true, 0, false},
        {ASI_EXPOSURE, "Exposure", 32, 2000000000, 10000, true, true, 0, false},
        {ASI_GAMMA, "Gamma", 1, 100, 50, false, true, 0, false},
        {ASI_OFFSET, "Offset", 0, 80, 10, false, true, 0, false},
        {ASI_BANDWIDTHOVERLOAD, "BandWidth", 40, 100, 50, true, true, 0, false},
        {ASI_FLIP, "Flip", 0, 3, 0, false, true, 0, false},
        {ASI_AUTO_MAX_GAIN, "AutoExpMaxGain", 0, 300, 150, false, true, 0, false},
        {ASI_AUTO_MAX_EXP, "AutoExpMaxExpMS", 1, 60000, 100, false, true, 0, false},
        {ASI_AUTO_MAX_BRIGHTNESS, "AutoExpTargetBrightness", 50, 160, 100, false, true, 0, false},
        {ASI_HIGH_SPEED_MODE, "HighSpeedMode", 0, 1, 0, false, true, 0, false},
        {ASI_TEMPERATURE, "Temperature", -500, 1000, 200, false, false, 0, false},
    };
    if (camera == ImagingCamera) {
        list.insert(list.begin() + 3, {ASI_WB_R, "WB_R", 1, 99, 52, true, true, 0, false});
        list.insert(list.begin() + 4, {ASI_WB_B, "WB_B", 1, 99, 95, true, true, 0, false});
    } else {
        list.push_back({ASI_COOLER_POWER_PERC, "CoolPowerPerc", 0, 100, 0, false, false, 0, false});
        list.push_back({ASI_TARGET_TEMP, "TargetTemp", -40, 30, 0, false, true, 0, false});
        list.push_back({ASI_COOLER_ON, "CoolerOn", 0, 1, 0, false, true, 0, false});
        list.push_back({ASI_FAN_ON, "FanOn", 0, 1, 0, false, true, 0, false});
    }
    for (Control &c : list)
        c.value = c.initial;
    return list;
}

// Two pre-rendered frames per setting, handed out in turn.
struct FrameCache
{
    std::mutex mutex;
    Exposure exposure;
    // Differs from the library's starting version 0, so the first delivery always renders.
    unsigned sceneVersion = ~0u;
    // Two slots with different noise seeds; next picks the slot for the following read.
    std::vector<unsigned char> frames[2];
    bool rendered[2] = {false, false};
    int next = 0;
};

struct SimulatedCamera
{
    SimulatedCamera(Camera camera, const char *cameraName, int width, int height, int bytes, int type)
        : which(camera)
        , name(cameraName)
        , chipWidth(width)
        , chipHeight(height)
        , bytesPerPixel(bytes)
        , imageType(type)
    {
        // Seeds the default controls and the full-chip region before first use.
        powerUp();
    }

    Camera which;
    const char *name;
    int chipWidth;
    int chipHeight;
    int bytesPerPixel;
    int imageType;

    // Present means plugged in; open and handle are what ASIOpenCamera set.
    bool present = false;
    bool open = false;
    // Not cleared by unplugging, so calls through an old handle still find the camera and get
    // ASI_CAMERA_REMOVED.
    int handle = -1; // the index it was opened at; later calls name it so
    bool faults[faultCount] = {};
    std::vector<Control> controls;
    QRect region;
    bool exposing = false;
    Clock::time_point exposureStart;
    // Taken from the exposure control when the exposure starts, so later writes to that control do
    // not stretch a running exposure.
    long exposureUs = 0;
    int exposureStatus = ASI_EXP_IDLE;
    // What the sensor saw, fixed once the exposure's integration has ended.
    std::optional<Scene> exposedScene;
    unsigned exposedSceneVersion = 0;
    bool capturing = false;
    // When the next video frame is due; ASIGetVideoData waits for it.
    Clock::time_point nextFrame;
    // One record per ASIGetVideoData call, read by the videoReads probe.
    QVector<VideoDataCall> videoReads;
    int videoStarts = 0;
    int videoStops = 0;
    int exposureStarts = 0;
    double temperature = ambientTemperature;
    Clock::time_point temperatureTime = Clock::now();
    std::function<void()> hook;
    FrameCache cache;

    // Linear search by control type; nullptr when this camera lacks the control, such as white
    // balance on the spectral camera.
    Control *control(int type)
    {
        for (Control &c : controls)
            if (c.type == type)
                return &c;
        return nullptr;
    }
    // Returns 0 for a missing control, which keeps the white-balance and cooler lookups harmless
    // on the other camera.
    long value(int type)
    {
        const Control *c = control(type);
        return c ? c->value : 0;
    }
    bool fault(Fault f) const { return faults[int(f)]; }

    // Resets what opening a camera resets.
    void powerUp()
    {
        // Handle, faults, counters, temperature and hook are left alone here; only reset() clears
        // those.
        controls = controlsOf(which);
        region = QRect(0, 0, chipWidth, chipHeight);
        exposing = false;
        exposureStatus = ASI_EXP_IDLE;
        capturing = false;
    }

    // Moves the temperature exponentially toward equilibrium over the time since the last update.
    // Example: spectral camera at 20 with the cooler on and target -10 gives equilibrium max(-10,
    // -20) = -10. After 2 s that is -10 + 30 * e^-1, about 1.0. The imaging camera settles at 28.
    void updateTemperature()
    {
        const Clock::time_point now = Clock::now();
        const double dt = std::chrono::duration<double>(now - temperatureTime).count();
        temperatureTime = now;
        double equilibrium = ambientTemperature + (which == ImagingCamera ? 8.0 : 0.0);
        if (which == SpectralCamera && value(ASI_COOLER_ON))
            equilibrium = std::max(double(value(ASI_TARGET_TEMP)), ambientTemperature - maximumCooling);
        temperature = equilibrium + (temperature - equilibrium) * std::exp(-dt / coolingTimeConstant);
    }

    Exposure currentExposure()
    {
        // A snapshot of every setting that shapes a frame; it also serves as the frame cache's
        // key.
        Exposure e;
        e.region = region;
        e.exposureUs = value(ASI_EXPOSURE);
        e.gain = value(ASI_GAIN);
        e.offset = value(ASI_OFFSET);
        e.flip = value(ASI_FLIP);
        if (which == ImagingCamera) {
            e.whiteBalanceRed = value(ASI_WB_R);
            e.whiteBalanceBlue = value(ASI_WB_B);
        }
        return e;
    }

    // The exposure's time has passed by the camera's own clock, however
    // late anyone asks.
    bool integrationEnded(Clock::time_point now) const
    {
        // Success or failure means the end was already seen. While working, only the elapsed time
        // counts, which ExposureEndless suppresses. This does not wait for ASIGetExpStatus to be
        // polled.
        return exposing && exposureStatus != ASI_EXP_IDLE
               && (exposureStatus != ASI_EXP_WORKING
                   || (!fault(Fault::ExposureEndless) && now - exposureStart >= std::chrono::microseconds(exposureUs)));
    }

    // Keeps the scene as the integration's end saw it; later scenes change nothing.
    void fixExposedScene(const Scene &scene, unsigned version)
    {
        // The first call after the integration ends wins. setScene calls this with the old scene
        // just before replacing it, so a scene change after the end cannot reach the frame.
        if (exposedScene || !integrationEnded(Clock::now()))
            return;
        exposedScene = scene;
        exposedSceneVersion = version;
    }

    // Computed in long so that width * height * bytes cannot overflow int. Example: 640 x 480 at 3
    // bytes gives 921600.
    long frameBytes() const { return long(region.width()) * region.height() * bytesPerPixel; }

    AutomaticModes automaticModes()
    {
        AutomaticModes modes;
        // Exposure and gain exist in both cameras' lists, so these pointers are never null.
        modes.exposure = control(ASI_EXPOSURE)->isAuto;
        modes.gain = control(ASI_GAIN)->isAuto;
        modes.targetBrightness = value(ASI_AUTO_MAX_BRIGHTNESS);
        modes.maxExposureMs = value(ASI_AUTO_MAX_EXP);
        modes.maxGain = value(ASI_AUTO_MAX_GAIN);
        modes.minExposureUs = control(ASI_EXPOSURE)->min;
        // White balance exists only on the imaging camera; otherwise the defaults in
        // AutomaticModes stay.
        if (const Control *red = control(ASI_WB_R)) {
            modes.whiteBalanceRed = red->isAuto;
            modes.minWhiteBalance = red->min;
            modes.maxWhiteBalance = red->max;
        }
        if (const Control *blue = control(ASI_WB_B))
            modes.whiteBalanceBlue = blue->isAuto;
        return modes;
    }

    // Takes the automatic modes' settings for the controls still in automatic mode.
    void followAutomaticModes(const Exposure &next)
    {
        const std::pair<int, long> settings[] = {{ASI_EXPOSURE, next.exposureUs},
                                                 {ASI_GAIN, next.gain},
                                                 {ASI_WB_R, next.whiteBalanceRed},
                                                 {ASI_WB_B, next.whiteBalanceBlue}};
        for (const auto &setting : settings) {
            Control *c = control(setting.first);
            // Controls missing from this camera, or set to manual, keep their values; the rest are
            // clamped into range.
            if (c && c->isAuto)
                c->value = std::min(c->max, std::max(c->min, setting.second));
        }
    }
};

struct Library
{
    // Guards every camera's state, the enumeration and the scene; the frame caches have their own
    // mutexes.
    std::mutex mutex;
    std::condition_variable faultsChanged; // releases calls held by CallsHang
    // Ordered to match the Camera enumeration, so cameraOf can index by Camera value.
    SimulatedCamera cameras[cameraCount] = {
        {SpectralCamera, "ZWO ASI1600MM Pro", spectralChipWidth, spectralChipHeight, 2, ASI_IMG_RAW16},
        {ImagingCamera, "ZWO ASI185MC", imagingChipWidth, imagingChipHeight, 3, ASI_IMG_RGB24},
    };
    std::vector<int> indices; // enumeration index -> camera, as of the last count
    Scene scene;
    // Bumped on every scene change and on reset; frame caches compare it to know when to
    // re-render.
    unsigned sceneVersion = 0;

    Library()
    {
        // Both cameras start present only when this variable is exactly "1".
        const bool enabled = qgetenv("RAMAN_SIMULATED_INSTRUMENT") == "1";
        for (SimulatedCamera &c : cameras)
            c.present = enabled;
    }

    // The camera of an enumeration index, or nullptr.
    SimulatedCamera *byIndex(int index)
    {
        if (index < 0 || index >= int(indices.size()))
            return nullptr;
        // indices changes only in enumerate, so an index means what the last
        // ASIGetNumOfConnectedCameras call reported.
        return &cameras[indices[size_t(index)]];
    }

    // The camera last opened under a handle, preferring the one open now; or nullptr.
    SimulatedCamera *byHandle(int handle)
    {
        SimulatedCamera *found = nullptr;
        for (SimulatedCamera &c : cameras)
            if (c.handle == handle && (!found || c.open))
                found = &c;
        return found;
    }

    // Open cameras keep their place, so that a plug or unplug elsewhere leaves their handles valid.
    void enumerate()
    {
        // First the open cameras are pinned at their handles, as long as a handle still fits the
        // new count and is not taken. Then the rest fill the free slots in array order. Example:
        // both present, imaging open at handle 0, gives order {1, 0}.
        int present = 0;
        for (const SimulatedCamera &c : cameras)
            present += c.present ? 1 : 0;
        std::vector<int> order(size_t(present), -1);
        bool placed[cameraCount] = {};
        for (int k = 0; k < cameraCount; ++k) {
            const SimulatedCamera &c = cameras[k];
            if (c.present && c.open && c.handle >= 0 && c.handle < present && order[size_t(c.handle)] < 0) {
                order[size_t(c.handle)] = k;
                placed[k] = true;
            }
        }
        size_t slot = 0;
        for (int k = 0; k < cameraCount; ++k) {
            if (!cameras[k].present || placed[k])
                continue;
            // Placed plus unplaced cameras equal present, so a free slot always remains and slot
            // stays in range.
            while (order[slot] >= 0)
                ++slot;
            order[slot] = k;
        }
        indices = order;
    }
};

Library &library()
{
    // A function-local static, built on first use and thread-safe under C++11, so the environment
    // is read when the first call arrives.
    static Library instance;
    return instance;
}

// Looks up an open camera under the library lock, held while CallsHang is
// active; 0 or the error code.
int openCamera(std::unique_lock<std::mutex> &lock, int handle, SimulatedCamera *&camera)
{
    camera = library().byHandle(handle);
    if (!camera)
        return ASI_INVALID_ID;
    // The wait releases the lock while CallsHang is set; setFault and reset notify, and the
    // predicate is rechecked. Absence is reported before closure.
    library().faultsChanged.wait(lock, [camera] { return !camera->fault(Fault::CallsHang); });
    if (!camera->present)
        return ASI_CAMERA_REMOVED;
    if (!camera->open)
        return ASI_CAMERA_CLOSED;
    return ASI_OK;
}

// Declares lock and camera in the caller's scope and returns any error early. Every call using it
// holds the library lock from here on.
#define LOCK_OPEN_CAMERA(index)                              \
    std::unique_lock<std::mutex> lock(library().mutex);      \
    SimulatedCamera *camera = nullptr;                       \
    if (const int error = openCamera(lock, (index), camera)) \
        return error;

// Copies a pre-rendered frame of the camera's present settings into buffer.
void deliverFrame(SimulatedCamera &camera, const Exposure &exposure, const Scene &scene, unsigned sceneVersion,
                  unsigned char *buffer, long bytes)
{
    FrameCache &cache = camera.cache;
    std::lock_guard<std::mutex> guard(cache.mutex);
    // A change in any setting or in the scene drops both rendered frames.
    if (!(cache.exposure == exposure) || cache.sceneVersion != sceneVersion) {
        cache.exposure = exposure;
        cache.sceneVersion = sceneVersion;
        cache.rendered[0] = cache.rendered[1] = false;
    }
    // Alternating slots makes back-to-back reads of unchanged settings yield two differently
    // seeded renders, then repeat in turn.
    const int k = cache.next;
    cache.next = 1 - k;
    std::vector<unsigned char> &frame = cache.frames[k];
    // Rendering happens only under the cache lock, not the library lock, so other calls proceed
    // while a frame is drawn.
    if (!cache.rendered[k]) {
        frame.resize(size_t(bytes));

        static uint32_t seed = 1;
        ++seed;
        if (camera.which == SpectralCamera)
            renderSpectralFrame(scene, exposure, seed, reinterpret_cast<uint16_t *>(frame.data()));
        else
            renderColorFrame(scene, exposure, seed, frame.data());
        cache.rendered[k] = true;
    }
    // The caller has already checked that buffer holds bytes.
    std::memcpy(buffer, frame.data(), size_t(bytes));
}

} // namespace

extern "C" {

int ASIGetNumOfConnectedCameras(void)
{
    Library &lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // The only place indices is rebuilt, so plugs and unplugs show up in indices only after this
    // call.
    lib.enumerate();
    return int(lib.indices.size());
}

int ASIGetCameraProperty(AsiCameraInfo *info, int cameraIndex)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    SimulatedCamera *camera = library().byIndex(cameraIndex);
    // A null info is reported as an invalid index.
    if (!camera || !info)
        return ASI_INVALID_INDEX;
    // The index may come from an enumeration made before the camera was unplugged.
    if (!camera->present)
        return ASI_CAMERA_REMOVED;
    if (camera->fault(Fault::PropertyFails))
        return ASI_GENERAL_ERROR;
    std::memset(info, 0, sizeof(*info));
    std::strncpy(info->Name, camera->name, sizeof(info->Name) - 1);
    // The enumeration index, which is also the number ASIOpenCamera turns into the handle.
    info->CameraID = cameraIndex;
    info->MaxWidth = camera->chipWidth;
    info->MaxHeight = camera->chipHeight;
    info->IsColorCam = camera->which == ImagingCamera;
    info->IsCoolerCam = camera->which == SpectralCamera;
    info->PixelSize = camera->which == SpectralCamera ? 3.8 : 3.75;
    info->BitDepth = camera->which == SpectralCamera ? 12 : 10;
    return ASI_OK;
}

int ASIOpenCamera(int cameraIndex)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    SimulatedCamera *camera = library().byIndex(cameraIndex);
    if (!camera)
        return ASI_INVALID_ID;
    if (!camera->present)
        return ASI_CAMERA_REMOVED;
    if (camera->fault(Fault::OpenFails))
        return ASI_GENERAL_ERROR;
    // Reopening an open camera keeps its settings; a closed one returns to defaults.
    if (!camera->open)
        camera->powerUp();
    camera->open = true;
    // Takes the handle from any other camera still holding it, such as one unplugged while open,
    // so byHandle finds this one.
    for (SimulatedCamera &other : library().cameras)
        if (other.handle == cameraIndex)
            other.handle = -1;
    camera->handle = cameraIndex;
    return ASI_OK;
}

int ASIInitCamera(int cameraIndex)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    return camera->fault(Fault::InitFails) ? ASI_GENERAL_ERROR : ASI_OK;
}

int ASICloseCamera(int cameraIndex)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    camera->open = false;
    // Settings survive until the next open's powerUp.
    camera->handle = -1;
    camera->capturing = false;
    camera->exposing = false;
    return ASI_OK;
}

int ASIGetNumOfControls(int cameraIndex, int *count)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    *count = int(camera->controls.size());
    return ASI_OK;
}

int ASIGetControlCaps(int cameraIndex, int controlIndex, AsiControlCaps *caps)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    // controlIndex is a position in this camera's list, not a control type.
    if (controlIndex < 0 || controlIndex >= int(camera->controls.size()) || !caps)
        return ASI_INVALID_CONTROL;
    const Control &c = camera->controls[size_t(controlIndex)];
    std::memset(caps, 0, sizeof(*caps));
    std::strncpy(caps->Name, c.name, sizeof(caps->Name) - 1);
    caps->MinValue = c.min;
    caps->MaxValue = c.max;
    caps->DefaultValue = c.initial;
    caps->IsAutoSupported = c.autoSupported;
    caps->IsWritable = c.writable;
    caps->ControlType = c.type;
    return ASI_OK;
}

int ASIGetControlValue(int cameraIndex, int controlType, long *value, int *isAuto)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    Control *c = camera->control(controlType);
    if (!c || !value || !isAuto)
        return ASI_INVALID_CONTROL;
    // Temperature and cooler power are computed at read time from the elapsed time, not stored.
    if (controlType == ASI_TEMPERATURE) {
        camera->updateTemperature();
        c->value = std::lround(camera->temperature * 10.0);
    } else if (controlType == ASI_COOLER_POWER_PERC) {
        camera->updateTemperature();
        // Power is the share of the 40-degree range used. Example: at -10 degrees, (20 - (-10)) *
        // 100 / 40 = 75.
        c->value = camera->value(ASI_COOLER_ON)
                       ? std::lround(std::min(100.0, (ambientTemperature - camera->temperature) * 100.0 / maximumCooling))
                       : 0;
    }
    *value = c->value;
    *isAuto = c->isAuto;
    return ASI_OK;
}

int ASISetControlValue(int cameraIndex, int controlType, long value, int isAuto)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    Control *c = camera->control(controlType);
    if (!c || !c->writable)
        return ASI_INVALID_CONTROL;
    if (camera->fault(Fault::SetControlFails))
        return ASI_GENERAL_ERROR;
    // Applies the time already passed under the old equilibrium before the target or cooler state
    // changes it.
    if (controlType == ASI_TARGET_TEMP || controlType == ASI_COOLER_ON)
        camera->updateTemperature();
    // Out-of-range values are clamped rather than rejected.
    c->value = std::min(c->max, std::max(c->min, value));
    // Asking for automatic mode on a control that does not support it gives manual mode.
    c->isAuto = isAuto && c->autoSupported;
    return ASI_OK;
}

int ASISetROIFormat(int cameraIndex, int width, int height, int binning, int imageType)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    if (camera->capturing)
        return ASI_VIDEO_MODE_ACTIVE;
    // Only unbinned sizes are accepted: width a multiple of 8, height even, and within the chip.
    if (binning != 1 || width <= 0 || height <= 0 || width % 8 || height % 2 || width > camera->chipWidth
        || height > camera->chipHeight)
        return ASI_INVALID_SIZE;
    if (imageType != camera->imageType)
        return ASI_INVALID_IMAGE_TYPE;
    // Like the real library: the new region starts centred.
    camera->region = QRect((camera->chipWidth - width) / 2 / 2 * 2, (camera->chipHeight - height) / 2 / 2 * 2, width,
                           height);
    return ASI_OK;
}

int ASIGetROIFormat(int cameraIndex, int *width, int *height, int *binning, int *imageType)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    *width = camera->region.width();
    *height = camera->region.height();
    *binning = 1;
    *imageType = camera->imageType;
    return ASI_OK;
}

int ASISetStartPos(int cameraIndex, int x, int y)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    if (camera->capturing)
        return ASI_VIDEO_MODE_ACTIVE;
    // Checks against the current region size, so set the format before the start position.
    if (x < 0 || y < 0 || x + camera->region.width() > camera->chipWidth
        || y + camera->region.height() > camera->chipHeight)
        return ASI_OUT_OF_BOUNDARY;
    camera->region.moveTo(x, y);
    return ASI_OK;
}

int ASIStartExposure(int cameraIndex, int isDark)
{
    Q_UNUSED(isDark)
    LOCK_OPEN_CAMERA(cameraIndex);
    if (camera->capturing)
        return ASI_VIDEO_MODE_ACTIVE;
    // A finished exposure that was never read may be restarted; this drops its frame.
    if (camera->exposing && camera->exposureStatus == ASI_EXP_WORKING)
        return ASI_EXPOSURE_IN_PROGRESS;
    camera->exposing = true;
    ++camera->exposureStarts;
    camera->exposureStart = Clock::now();
    camera->exposureUs = camera->value(ASI_EXPOSURE);
    camera->exposureStatus = ASI_EXP_WORKING;
    // The new exposure has not yet seen any scene.
    camera->exposedScene.reset();
    return ASI_OK;
}

int ASIGetExpStatus(int cameraIndex, int *status)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    // The status advances only when polled here, and ExposureFails is decided at that moment.
    // ExposureEndless keeps it working.
    if (camera->exposureStatus == ASI_EXP_WORKING && !camera->fault(Fault::ExposureEndless)
        && Clock::now() - camera->exposureStart >= std::chrono::microseconds(camera->exposureUs))
        camera->exposureStatus = camera->fault(Fault::ExposureFails) ? ASI_EXP_FAILED : ASI_EXP_SUCCESS;
    *status = camera->exposureStatus;
    return ASI_OK;
}

int ASIStopExposure(int cameraIndex)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    camera->exposing = false;
    camera->exposureStatus = ASI_EXP_IDLE;
    return ASI_OK;
}

int ASIGetDataAfterExp(int cameraIndex, unsigned char *buffer, long size)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    // The hook is copied and run without the lock, so it can call back into the library, for
    // example setScene or setCameraPresent, without deadlocking.
    const std::function<void()> hook = camera->hook;
    lock.unlock();
    if (hook)
        hook();
    lock.lock();
    // The hook may have unplugged or closed the camera.
    if (!camera->present || !camera->open)
        return ASI_CAMERA_REMOVED;
    // Success requires polling ASIGetExpStatus first; returning to idle below makes a second read
    // fail.
    if (camera->exposureStatus != ASI_EXP_SUCCESS)
        return ASI_GENERAL_ERROR;
    const long bytes = camera->frameBytes();
    if (size < bytes)
        return ASI_BUFFER_TOO_SMALL;
    // Success means the integration has ended, so the scene is fixed by now: either here or by an
    // earlier setScene.
    camera->fixExposedScene(library().scene, library().sceneVersion);
    camera->exposureStatus = ASI_EXP_IDLE;
    camera->exposing = false;
    const Exposure exposure = camera->currentExposure();
    const Scene scene = *camera->exposedScene;
    const unsigned version = camera->exposedSceneVersion;
    // The camera lives in the static array, so the pointer stays valid after unlocking.
    lock.unlock();
    deliverFrame(*camera, exposure, scene, version, buffer, bytes);
    return ASI_OK;
}

int ASIStartVideoCapture(int cameraIndex)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    if (camera->exposing && camera->exposureStatus == ASI_EXP_WORKING)
        return ASI_EXPOSURE_IN_PROGRESS;
    camera->capturing = true;
    ++camera->videoStarts;
    // The first frame is due one exposure time after the start.
    camera->nextFrame = Clock::now() + std::chrono::microseconds(camera->value(ASI_EXPOSURE));
    return ASI_OK;
}

int ASIGetVideoData(int cameraIndex, unsigned char *buffer, long size, int waitMs)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    const int call = camera->videoReads.size();
    // Recorded with result -1 until the call returns.
    camera->videoReads.append({waitMs, -1});
    // Under the lock; a reset during the read has dropped the record.
    auto result = [&](int code) {
        if (call < camera->videoReads.size())
            camera->videoReads[call].result = code;
        return code;
    };
    if (!camera->capturing || camera->fault(Fault::VideoReadFails))
        return result(ASI_GENERAL_ERROR);
    const long bytes = camera->frameBytes();
    if (size < bytes)
        return result(ASI_BUFFER_TOO_SMALL);
    // A negative wait counts as 0. Whether the call times out is decided now: a frame due after
    // the deadline, or VideoTimesOut, means sleeping to the deadline.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    const Clock::time_point due = camera->nextFrame;
    const bool timesOut = camera->fault(Fault::VideoTimesOut) || due > deadline;
    // Settings and scene are captured before the sleep, so the frame shows the state as the call
    // began.
    const Exposure exposure = camera->currentExposure();
    const Scene scene = library().scene;
    const unsigned version = library().sceneVersion;
    const std::function<void()> hook = camera->hook;
    const bool automatic = camera->which == ImagingCamera;
    lock.unlock();

    // Sleeps without the lock so other calls and probes run meanwhile.
    std::this_thread::sleep_until(timesOut ? deadline : due);
    lock.lock();
    if (timesOut)
        return result(ASI_TIMEOUT);
    if (!camera->present || !camera->open)
        return result(ASI_CAMERA_REMOVED);
    lock.unlock();
    if (hook)
        hook();
    deliverFrame(*camera, exposure, scene, version, buffer, bytes);
    // Only the imaging camera measures its frame, to feed its automatic modes.
    const ColorLevels levels = automatic ? measureColorFrame(exposure, buffer) : ColorLevels();

    lock.lock();
    if (camera->open && camera->present) {
        // Scheduling from max(due, now) keeps a late reader from getting a burst of overdue
        // frames. Example: 10 ms exposure, read done 3 ms after due, so the next frame is due 13
        // ms after the old one.
        camera->nextFrame = std::max(due, Clock::now()) + std::chrono::microseconds(exposure.exposureUs);
        // Like the real camera, its automatic modes work in video only.
        if (automatic)
            camera->followAutomaticModes(nextAutomaticExposure(exposure, levels, camera->automaticModes()));
    }
    return result(ASI_OK);
}

int ASIStopVideoCapture(int cameraIndex)
{
    LOCK_OPEN_CAMERA(cameraIndex);
    if (camera->fault(Fault::StopVideoFails))
        return ASI_GENERAL_ERROR;
    // Under StopVideoFails capture keeps running.
    camera->capturing = false;
    ++camera->videoStops;
    return ASI_OK;
}

} // extern "C"

namespace AsiSimulation {

namespace {

SimulatedCamera &cameraOf(Camera camera)
{
    return library().cameras[camera];
}

} // namespace

void setCameraPresent(Camera camera, bool present)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    SimulatedCamera &c = cameraOf(camera);
    c.present = present;
    // An unplug ends open state, video and exposure. The handle stays, and indices are left as
    // they are until the next count.
    if (!present) {
        c.open = false;
        c.capturing = false;
        c.exposing = false;
    }
}

void setFault(Camera camera, Fault fault, bool active)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    cameraOf(camera).faults[int(fault)] = active;
    // Wakes calls held by CallsHang so they recheck their fault.
    library().faultsChanged.notify_all();
}

void reset()
{
    std::lock_guard<std::mutex> lock(library().mutex);
    Library &lib = library();
    for (SimulatedCamera &c : lib.cameras) {
        c.present = false;
        c.open = false;
        c.handle = -1;
        std::fill(std::begin(c.faults), std::end(c.faults), false);
        c.powerUp();
        c.videoReads.clear();
        c.videoStarts = 0;
        c.videoStops = 0;
        c.exposureStarts = 0;
        c.temperature = ambientTemperature;
        c.temperatureTime = Clock::now();
        c.hook = nullptr;
    }
    lib.indices.clear();
    lib.scene = Scene();
    // Invalidates every frame cache, even though the scene may equal the old one.
    ++lib.sceneVersion;
    // Faults are cleared, so any hung call is released.
    lib.faultsChanged.notify_all();
}

void setScene(const Scene &scene)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    // An unchanged scene keeps its version, so cached frames stay valid.
    if (scene == library().scene)
        return;
    // Cameras whose integration has ended but whose frame is unread keep the outgoing scene.
    for (SimulatedCamera &c : library().cameras)
        c.fixExposedScene(library().scene, library().sceneVersion);
    library().scene = scene;
    ++library().sceneVersion;
}

Scene scene()
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return library().scene;
}

void setFrameReadHook(Camera camera, std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    cameraOf(camera).hook = std::move(hook);
}

long controlValue(Camera camera, int controlType)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return cameraOf(camera).value(controlType);
}

bool controlAuto(Camera camera, int controlType)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    const Control *c = cameraOf(camera).control(controlType);
    return c && c->isAuto;
}

QVector<VideoDataCall> videoReads(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return cameraOf(camera).videoReads;
}

int videoStarts(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return cameraOf(camera).videoStarts;
}

int videoStops(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return cameraOf(camera).videoStops;
}

int exposureStarts(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return cameraOf(camera).exposureStarts;
}

bool isCapturingVideo(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    const auto &c = cameraOf(camera);
    return c.open && c.capturing;
}

bool isIntegrating(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    const auto &c = cameraOf(camera);
    // Goes by elapsed time, not the polled status. Under ExposureFails it reports false even
    // mid-exposure.
    return c.open && c.exposing && c.exposureStatus == ASI_EXP_WORKING && !c.fault(Fault::ExposureFails)
           && (c.fault(Fault::ExposureEndless)
               || Clock::now() - c.exposureStart < std::chrono::microseconds(c.exposureUs));
}

bool isOpen(Camera camera)
{
    std::lock_guard<std::mutex> lock(library().mutex);
    return cameraOf(camera).open;
}

} // namespace AsiSimulation
