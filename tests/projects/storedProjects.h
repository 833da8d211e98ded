// A projects table as the program stores it: a project after every module was moved off its
// defaults, the same project stored while its last image could not be opened (its layers
// kept), and a new project made from an editor without images.
#pragma once

namespace orxtest {

// Holds, as one C++ string constant, a JSON object whose keys are project names and whose values
// are full stored project records. Each record has project-level flags, dates and an ordered
// Images list. It also has a project-level Active key naming one module object, a WhiteBalance
// object, and three module objects (ORXAligner, ORXExposer, ORXCompressor). Each module names its
// chosen sub-object through an inner Active key. Sub-objects hold settings and, where present, a
// Layers array of per-image entries. The record for New shows the empty shape, with every Images
// and Layers array empty.
inline const char* const storedProjects = R"json({
    "Edited" : {
        "Collapsed" : true,
        "CreationDate" : 1300000000.0,
        "ModificationDate" : 1300000100.0,
        "PrepareInclude" : true,
        "RenderInclude" : false,
        "ParameterSet" : "My camera",
        "Images" : [
            "/photos/fairy_ev-2.jpg",
            "/photos/fairy_ev-1.jpg",
            "/photos/fairy_ev0.jpg",
            "/photos/fairy_ev+1.jpg",
            "/photos/fairy_ev+2.jpg"
        ],
        "Orientation" : 1,
        "360 Pano" : 1,
        "Zenith" : 0,
        "Nadir" : 0,
        "Active" : "ORXCompressor",
        "ORXAligner" : {
            "Active" : "Tripod",
            "Tripod" : {
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "Horizontal" : 5.0,
                        "Vertical" : -1.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : 2.0,
                        "Vertical" : 0.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : 8.0,
                        "Vertical" : -2.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : -4.0,
                        "Vertical" : 2.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : -1.0,
                        "Vertical" : 1.0
                    }
                ]
            }
        },
        "ORXExposer" : {
            "Active" : "Separation",
            "Average" : {
                "Exposure" : "Exif",
                "PresetCurve" : 2,
                "ColorPlus" : 1,
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 0,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 1,
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "WeightingCurve" : [
                            0.0,
                            0.0,
                            0.3,
                            0.9,
                            1.0,
                            0.2
                        ],
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev0.jpg"
                    }
                ]
            },
            "Separation" : {
                "Exposure" : "Auto",
                "ETR" : 1.0,
                "AIT" : 0.25,
                "AIP" : 3.0,
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : -16.0,
                            "Green" : -2.5,
                            "Blue" : -16.0
                        },
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev+2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev0.jpg"
                    }
                ]
            },
            "Creative" : {
                "PresetCurve" : 3,
                "HistogramScaling" : 1,
                "CurveTab" : 2,
                "IntensityCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "SaturationCurve" : [
                    0.0,
                    0.4999999999999999,
                    0.5,
                    0.7,
                    1.0,
                    0.4999999999999999
                ],
                "ContrastCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "Layers" : [
                    {
                        "Visibility" : 0,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev0.jpg"
                    }
                ]
            },
            "xDOF" : {
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev+2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev0.jpg"
                    }
                ]
            }
        },
        "WhiteBalance" : {
            "RedBalance" : 0.25,
            "BlueBalance" : -0.5
        },
        "ORXCompressor" : {
            "Active" : "Receptor",
            "Identity" : {
                "PostProcessing" : {
                    "Exposure" : 1.25,
                    "DynamicRange" : 9.25,
                    "BlackPoint" : -1.25,
                    "WhitePoint" : -0.75,
                    "Brightness" : 0.75,
                    "Contrast" : -0.75,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.325,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.775
                }
            },
            "Simplex" : {
                "PostProcessing" : {
                    "Exposure" : 1.5,
                    "DynamicRange" : 9.5,
                    "BlackPoint" : -1.5,
                    "WhitePoint" : -1.0,
                    "Brightness" : 1.0,
                    "Contrast" : -1.0,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.45,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.65
                }
            },
            "Receptor" : {
                "ToneMapping" : {
                    "Compression" : 7.0,
                    "Brightness" : 5.0
                },
                "PostProcessing" : {
                    "Exposure" : 1.75,
                    "DynamicRange" : 9.75,
                    "BlackPoint" : -1.75,
                    "WhitePoint" : -1.25,
                    "Brightness" : 1.25,
                    "Contrast" : -1.25,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.575,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.525
                }
            },
            "Compressor" : {
                "ToneMapping" : {
                    "GlobalContrast" : 1.5,
                    "GlobalContrastExpand" : 0,
                    "GlobalContrastActive" : "Frequency",
                    "GlobalContrastFrequencyCurve" : [
                        0.0,
                        0.65,
                        1.0,
                        0.65
                    ],
                    "GlobalContrastFrequencyCurvePL" : 1,
                    "LocalContrast" : -2.0,
                    "LocalContrastExpand" : 1,
                    "LocalContrastActive" : "Frequency",
                    "LocalContrastFrequencyCurve" : [
                        0.0,
                        0.3,
                        0.5,
                        0.8,
                        1.0,
                        0.4
                    ],
                    "LocalContrastFrequencyCurvePL" : 3,
                    "ColorContrast" : 7.5,
                    "Smoothing" : 4.0,
                    "SmoothingExpand" : 0,
                    "SmoothingCurve" : [
                        0.0,
                        0.3333333333333333,
                        1.0,
                        0.3333333333333333
                    ],
                    "SmoothingCurvePL" : 1
                },
                "PostProcessing" : {
                    "Exposure" : 2.0,
                    "DynamicRange" : 10.0,
                    "BlackPoint" : -2.0,
                    "WhitePoint" : -1.5,
                    "Brightness" : 1.5,
                    "Contrast" : -1.5,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.7,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.4
                }
            }
        }
    },
    "Partly opened" : {
        "Collapsed" : false,
        "CreationDate" : 0.0,
        "ModificationDate" : 0.0,
        "PrepareInclude" : false,
        "RenderInclude" : false,
        "ParameterSet" : "My camera",
        "Images" : [
            "/photos/fairy_ev-2.jpg",
            "/photos/fairy_ev-1.jpg",
            "/photos/fairy_ev0.jpg",
            "/photos/fairy_ev+1.jpg",
            "/photos/fairy_ev+2.jpg"
        ],
        "Orientation" : 1,
        "360 Pano" : 1,
        "Zenith" : 0,
        "Nadir" : 0,
        "Active" : "ORXCompressor",
        "ORXAligner" : {
            "Active" : "Tripod",
            "Tripod" : {
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "Horizontal" : 5.0,
                        "Vertical" : -1.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : 2.0,
                        "Vertical" : 0.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : 8.0,
                        "Vertical" : -2.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : -4.0,
                        "Vertical" : 2.0
                    },
                    {
                        "Visibility" : 1,
                        "Horizontal" : -1.0,
                        "Vertical" : 1.0
                    }
                ]
            }
        },
        "ORXExposer" : {
            "Active" : "Separation",
            "Average" : {
                "Exposure" : "Exif",
                "PresetCurve" : 2,
                "ColorPlus" : 1,
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 1,
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "WeightingCurve" : [
                            0.0,
                            0.0,
                            0.3,
                            0.9,
                            1.0,
                            0.2
                        ],
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev0.jpg"
                    },
                    {
                        "Visibility" : 0,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+2.jpg"
                    }
                ]
            },
            "Separation" : {
                "Exposure" : "Auto",
                "ETR" : 1.0,
                "AIT" : 0.25,
                "AIP" : 3.0,
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : -15.99609375,
                            "Green" : -2.499999999999998,
                            "Blue" : -15.99609375
                        },
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : -16.0,
                            "Green" : 14.89435329437256,
                            "Blue" : -16.0
                        },
                        "Path" : "/photos/fairy_ev0.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Anchor" : 0,
                        "Separation" : {
                            "Red" : 14.89435329437256,
                            "Green" : 14.89435329437256,
                            "Blue" : 14.89435329437256
                        },
                        "Path" : "/photos/fairy_ev+2.jpg"
                    }
                ]
            },
            "Creative" : {
                "PresetCurve" : 3,
                "HistogramScaling" : 1,
                "CurveTab" : 2,
                "IntensityCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "SaturationCurve" : [
                    0.0,
                    0.4999999999999999,
                    0.5,
                    0.7,
                    1.0,
                    0.4999999999999999
                ],
                "ContrastCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "Layers" : [
                    {
                        "Visibility" : 0,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev0.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "WhiteBalanceReference" : 0,
                        "Path" : "/photos/fairy_ev+2.jpg"
                    }
                ]
            },
            "xDOF" : {
                "Layers" : [
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev+1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev-1.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev-2.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev0.jpg"
                    },
                    {
                        "Visibility" : 1,
                        "Path" : "/photos/fairy_ev+2.jpg"
                    }
                ]
            }
        },
        "WhiteBalance" : {
            "RedBalance" : 0.25,
            "BlueBalance" : -0.5
        },
        "ORXCompressor" : {
            "Active" : "Receptor",
            "Identity" : {
                "PostProcessing" : {
                    "Exposure" : 1.25,
                    "DynamicRange" : 9.25,
                    "BlackPoint" : -1.25,
                    "WhitePoint" : -0.75,
                    "Brightness" : 0.75,
                    "Contrast" : -0.75,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.325,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.775
                }
            },
            "Simplex" : {
                "PostProcessing" : {
                    "Exposure" : 1.5,
                    "DynamicRange" : 9.5,
                    "BlackPoint" : -1.5,
                    "WhitePoint" : -1.0,
                    "Brightness" : 1.0,
                    "Contrast" : -1.0,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.45,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.65
                }
            },
            "Receptor" : {
                "ToneMapping" : {
                    "Compression" : 7.0,
                    "Brightness" : 5.0
                },
                "PostProcessing" : {
                    "Exposure" : 1.75,
                    "DynamicRange" : 9.75,
                    "BlackPoint" : -1.75,
                    "WhitePoint" : -1.25,
                    "Brightness" : 1.25,
                    "Contrast" : -1.25,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.575,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.525
                }
            },
            "Compressor" : {
                "ToneMapping" : {
                    "GlobalContrast" : 1.5,
                    "GlobalContrastExpand" : 0,
                    "GlobalContrastActive" : "Frequency",
                    "GlobalContrastFrequencyCurve" : [
                        0.0,
                        0.65,
                        1.0,
                        0.65
                    ],
                    "GlobalContrastFrequencyCurvePL" : 1,
                    "LocalContrast" : -2.0,
                    "LocalContrastExpand" : 1,
                    "LocalContrastActive" : "Frequency",
                    "LocalContrastFrequencyCurve" : [
                        0.0,
                        0.3,
                        0.5,
                        0.8,
                        1.0,
                        0.4
                    ],
                    "LocalContrastFrequencyCurvePL" : 3,
                    "ColorContrast" : 7.5,
                    "Smoothing" : 4.0,
                    "SmoothingExpand" : 0,
                    "SmoothingCurve" : [
                        0.0,
                        0.3333333333333333,
                        1.0,
                        0.3333333333333333
                    ],
                    "SmoothingCurvePL" : 1
                },
                "PostProcessing" : {
                    "Exposure" : 2.0,
                    "DynamicRange" : 10.0,
                    "BlackPoint" : -2.0,
                    "WhitePoint" : -1.5,
                    "Brightness" : 1.5,
                    "Contrast" : -1.5,
                    "CurveExpand" : 1,
                    "Curve" : [
                        0.0,
                        0.0,
                        0.4,
                        0.7,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 2,
                    "CurveLAS" : 1,
                    "Saturation" : 0.4
                }
            }
        }
    },
    "New" : {
        "Collapsed" : false,
        "CreationDate" : 1300000200.0,
        "ModificationDate" : 1300000200.0,
        "PrepareInclude" : false,
        "RenderInclude" : false,
        "ParameterSet" : "Generic JPEG",
        "Images" : [],
        "360 Pano" : 0,
        "Zenith" : 0,
        "Nadir" : 0,
        "Active" : "ORXExposer",
        "ORXAligner" : {
            "Active" : "Tripod",
            "Tripod" : {
                "Layers" : []
            }
        },
        "ORXExposer" : {
            "Active" : "Average",
            "Average" : {
                "PresetCurve" : 3,
                "ColorPlus" : 0,
                "Layers" : []
            },
            "Separation" : {
                "ETR" : 0.5,
                "AIT" : 3.0,
                "AIP" : 1.0,
                "Layers" : []
            },
            "Creative" : {
                "PresetCurve" : 0,
                "HistogramScaling" : 0,
                "CurveTab" : 2,
                "IntensityCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "SaturationCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "ContrastCurve" : [
                    0.0,
                    1.0,
                    1.0,
                    1.0
                ],
                "Layers" : []
            },
            "xDOF" : {
                "Layers" : []
            }
        },
        "WhiteBalance" : {
            "RedBalance" : 0.0,
            "BlueBalance" : 0.0
        },
        "ORXCompressor" : {
            "Active" : "Simplex",
            "Identity" : {
                "PostProcessing" : {
                    "Exposure" : 0.0,
                    "DynamicRange" : 8.0,
                    "BlackPoint" : 0.0,
                    "WhitePoint" : 0.0,
                    "Brightness" : 0.0,
                    "Contrast" : 0.0,
                    "CurveExpand" : 0,
                    "Curve" : [
                        0.0,
                        0.0,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 1,
                    "CurveLAS" : 0,
                    "Saturation" : 1.0
                }
            },
            "Simplex" : {
                "PostProcessing" : {
                    "Exposure" : 0.0,
                    "DynamicRange" : 8.0,
                    "BlackPoint" : 0.0,
                    "WhitePoint" : 0.0,
                    "Brightness" : 0.0,
                    "Contrast" : 0.0,
                    "CurveExpand" : 0,
                    "Curve" : [
                        0.0,
                        0.0,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 1,
                    "CurveLAS" : 0,
                    "Saturation" : 1.0
                }
            },
            "Receptor" : {
                "ToneMapping" : {
                    "Compression" : 5.0,
                    "Brightness" : 5.0
                },
                "PostProcessing" : {
                    "Exposure" : 0.0,
                    "DynamicRange" : 8.0,
                    "BlackPoint" : 0.0,
                    "WhitePoint" : 0.0,
                    "Brightness" : 0.0,
                    "Contrast" : 0.0,
                    "CurveExpand" : 0,
                    "Curve" : [
                        0.0,
                        0.0,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 1,
                    "CurveLAS" : 0,
                    "Saturation" : 1.0
                }
            },
            "Compressor" : {
                "ToneMapping" : {
                    "GlobalContrast" : 0.0,
                    "GlobalContrastExpand" : 1,
                    "GlobalContrastActive" : "Frequency",
                    "GlobalContrastFrequencyCurve" : [
                        0.0,
                        0.5,
                        1.0,
                        0.5
                    ],
                    "GlobalContrastFrequencyCurvePL" : 1,
                    "LocalContrast" : 0.0,
                    "LocalContrastExpand" : 1,
                    "LocalContrastActive" : "Frequency",
                    "LocalContrastFrequencyCurve" : [
                        0.0,
                        0.5,
                        1.0,
                        0.5
                    ],
                    "LocalContrastFrequencyCurvePL" : 1,
                    "ColorContrast" : 5.0,
                    "Smoothing" : 10.0,
                    "SmoothingExpand" : 1,
                    "SmoothingCurve" : [
                        0.0,
                        1.0,
                        1.0,
                        1.0
                    ],
                    "SmoothingCurvePL" : 1
                },
                "PostProcessing" : {
                    "Exposure" : 0.0,
                    "DynamicRange" : 8.0,
                    "BlackPoint" : 0.0,
                    "WhitePoint" : 0.0,
                    "Brightness" : 0.0,
                    "Contrast" : 0.0,
                    "CurveExpand" : 0,
                    "Curve" : [
                        0.0,
                        0.0,
                        1.0,
                        1.0
                    ],
                    "CurvePL" : 1,
                    "CurveLAS" : 0,
                    "Saturation" : 1.0
                }
            }
        }
    }
})json";

}  // namespace orxtest
