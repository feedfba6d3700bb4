#pragma once

class QScrollArea;

// Keeps the mouse wheel for scrolling over the controls of a scrolled panel:
// the spin boxes, sliders and combo boxes inside area's widget take the
// wheel only when they have the focus; otherwise it scrolls the area. Call
// once the widget holds its controls.
void keepWheelForScrolling(QScrollArea *area);
