/*
 * Declares the C calls of the ASI camera library with its control numbers, image types, exposure
 * states and result codes, plus the two structs filled by the camera-property and control-caps
 * queries. ASIOpenCamera takes an enumeration index, and every later call names the camera by that
 * same number.
 */
#pragma once

// Stand-in for the ZWO ASI camera library: the calls the cameras make, with
// the library's control numbering and units. Every call returns 0 on success.

#ifdef __cplusplus
extern "C" {
#endif

// Passed as controlType; the numbers are fixed and are not positions in a camera's control list.
// Exposure is in microseconds, AUTO_MAX_EXP in milliseconds, temperature in tenths of a degree,
// and the target temperature in whole degrees.
enum AsiControlType {
    ASI_GAIN = 0,
    ASI_EXPOSURE = 1,
    ASI_GAMMA = 2,
    ASI_WB_R = 3,
    ASI_WB_B = 4,
    ASI_OFFSET = 5,
    ASI_BANDWIDTHOVERLOAD = 6,
    ASI_OVERCLOCK = 7,
    ASI_TEMPERATURE = 8,
    ASI_FLIP = 9,
    ASI_AUTO_MAX_GAIN = 10,
    ASI_AUTO_MAX_EXP = 11,
    ASI_AUTO_MAX_BRIGHTNESS = 12,
    ASI_HARDWARE_BIN = 13,
    ASI_HIGH_SPEED_MODE = 14,
    ASI_COOLER_POWER_PERC = 15,
    ASI_TARGET_TEMP = 16,
    ASI_COOLER_ON = 17,
    ASI_MONO_BIN = 18,
    ASI_FAN_ON = 19,
    ASI_PATTERN_ADJUST = 20,
    ASI_ANTI_DEW_HEATER = 21
};

enum AsiImageType { ASI_IMG_RAW8 = 0, ASI_IMG_RGB24 = 1, ASI_IMG_RAW16 = 2 };

// Working turns into success or failure only when ASIGetExpStatus is polled.
enum AsiExposureStatus { ASI_EXP_IDLE = 0, ASI_EXP_WORKING = 1, ASI_EXP_SUCCESS = 2, ASI_EXP_FAILED = 3 };

// Lookup failures give ASI_INVALID_INDEX from ASIGetCameraProperty but ASI_INVALID_ID from calls
// taking an opened camera.
enum AsiResult {
    ASI_OK = 0,
    ASI_INVALID_INDEX = 1,
    ASI_INVALID_ID = 2,
    ASI_INVALID_CONTROL = 3,
    ASI_CAMERA_CLOSED = 4,
    ASI_CAMERA_REMOVED = 5,
    ASI_INVALID_SIZE = 6,
    ASI_INVALID_IMAGE_TYPE = 7,
    ASI_OUT_OF_BOUNDARY = 8,
    ASI_TIMEOUT = 9,
    ASI_BUFFER_TOO_SMALL = 10,
    ASI_VIDEO_MODE_ACTIVE = 11,
    ASI_EXPOSURE_IN_PROGRESS = 12,
    ASI_GENERAL_ERROR = 13
};

struct AsiCameraInfo
{
    // NUL-terminated, cut to 63 characters.
    char Name[64];
    // The enumeration index the information was read at.
    int CameraID;
    long MaxHeight;
    long MaxWidth;
    int IsColorCam;
    int IsCoolerCam;
    double PixelSize;
    int BitDepth;
};

struct AsiControlCaps
{
    char Name[64];
    long MaxValue;
    long MinValue;
    long DefaultValue;
    int IsAutoSupported;
    int IsWritable;
    int ControlType;
};

int ASIGetNumOfConnectedCameras(void);
int ASIGetCameraProperty(AsiCameraInfo *info, int cameraIndex);
// The argument is an index from the last ASIGetNumOfConnectedCameras call.
int ASIOpenCamera(int camera);
int ASIInitCamera(int camera);
int ASICloseCamera(int camera);
int ASIGetNumOfControls(int camera, int *count);
int ASIGetControlCaps(int camera, int controlIndex, AsiControlCaps *caps);
int ASIGetControlValue(int camera, int controlType, long *value, int *isAuto);
int ASISetControlValue(int camera, int controlType, long value, int isAuto);
int ASISetROIFormat(int camera, int width, int height, int binning, int imageType);
int ASIGetROIFormat(int camera, int *width, int *height, int *binning, int *imageType);
int ASISetStartPos(int camera, int x, int y);
int ASIStartExposure(int camera, int isDark);
int ASIGetExpStatus(int camera, int *status);
int ASIStopExposure(int camera);
// Succeeds only after ASIGetExpStatus has reported success.
int ASIGetDataAfterExp(int camera, unsigned char *buffer, long size);
// The first frame becomes due one exposure time after this call.
int ASIStartVideoCapture(int camera);
// Blocks until a whole frame is in the buffer or waitMs milliseconds passed.
int ASIGetVideoData(int camera, unsigned char *buffer, long size, int waitMs);
int ASIStopVideoCapture(int camera);

#ifdef __cplusplus
}
#endif
