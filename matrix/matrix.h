// matrix.h -- everything public of libmatrix++.
#pragma once
#include "Vector_general.h"
#include "NVec2.h"
#include "HVec4.h"
#include "NMatT.h"
#include "HMat4.h"
#include "point_list3d.h"
